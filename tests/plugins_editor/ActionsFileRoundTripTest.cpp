// An actions file written by another property-list writer (libplist, binary form) with every
// model of the families edited here: read, each action opened in the editor and accepted, then
// saved. The saved "actiondata" of every action equals what was written, values and types.
#include "PluginEditorFixture.h"

#include <ClassRegistry.h>
#include <QVActionClass.h>
#include <QVEActionsManager.h>
#include <QVEFiles.h>

#include <QFile>
#include <QPushButton>

#include <plist/plist.h>

using namespace qova::test;

namespace {

// Frees a node with everything beneath it, so a Plist may hold only the root of a tree. Nodes got
// from a dictionary or array belong to their parent and stay plain plist_t.
struct PlistFree
{
    void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

// Builds a property-list tree from a variant, calling itself for maps and lists. The caller owns
// the returned node. A child put into a dictionary or array passes to that container, so only the
// outermost node has to be freed.
plist_t toPlist(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            plist_dict_set_item(dict, it.key().toUtf8().constData(), toPlist(it.value()));
        return dict;
    }
    case QMetaType::QVariantList: {
        plist_t array = plist_new_array();
        for (const QVariant &element : value.toList())
            plist_array_append_item(array, toPlist(element));
        return array;
    }
    case QMetaType::Bool:
        return plist_new_bool(value.toBool());
    case QMetaType::Double:
        return plist_new_real(value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // The length goes along with the bytes, so data that holds a zero byte, such as FutureData
        // below, is written whole.
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    default:
        // Takes int and quint32 alike, the types of the model numbers and action IDs here. A type
        // without a case of its own also lands here and is written as whatever number it converts
        // to.
        return plist_new_uint(uint64_t(value.toLongLong()));
    }
}

/// Where two trees differ (empty when they are equal in types and values).
QString difference(plist_t a, plist_t b, const QString &where)
{
    // A key that the other dictionary lacks arrives here as a null node, so this is also the
    // report for a missing key.
    if (!a || !b)
        return where + QStringLiteral(": missing");
    // Types are compared before values: a boolean true that came back as the integer 1 counts as a
    // difference.
    if (plist_get_node_type(a) != plist_get_node_type(b))
        return where + QStringLiteral(": type %1 became %2").arg(plist_get_node_type(a)).arg(plist_get_node_type(b));
    switch (plist_get_node_type(a)) {
    case PLIST_DICT: {
        // With equal sizes it is enough to look up the keys of a in b. If each one is found, b has
        // no room for an extra key.
        if (plist_dict_get_size(a) != plist_dict_get_size(b))
            return where
                + QStringLiteral(": %1 keys became %2").arg(plist_dict_get_size(a)).arg(plist_dict_get_size(b));
        // The iterator is allocated by the library and belongs to this function, hence the free()
        // after the loop.
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(a, &iter);
        QString found;
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(a, iter, &key, &value);
            // A null key marks the end of the dictionary.
            if (!key)
                break;
            // Only the first difference is kept, but the loop runs on to the end so that each key
            // is freed. The path grows on the way down: a changed "n" in the dictionary of
            // "PauseShortcut 15" is reported at "PauseShortcut 15.FutureDict.n".
            if (found.isEmpty())
                found = difference(value, plist_dict_get_item(b, key), where + u'.' + QString::fromUtf8(key));
            // The key is a copy that the caller must free. The value still belongs to the
            // dictionary and is left alone.
            free(key);
        }
        free(iter);
        return found;
    }
    case PLIST_ARRAY:
        if (plist_array_get_size(a) != plist_array_get_size(b))
            return where + QStringLiteral(": array size");
        for (uint32_t i = 0; i < plist_array_get_size(a); ++i) {
            const QString found = difference(
                plist_array_get_item(a, i), plist_array_get_item(b, i), where + QStringLiteral("[%1]").arg(i));
            // Returning early leaks nothing here, since array items are borrowed from their
            // parents.
            if (!found.isEmpty())
                return found;
        }
        return {};
    case PLIST_BOOLEAN: {
        uint8_t x = 0, y = 0;
        plist_get_bool_val(a, &x);
        plist_get_bool_val(b, &y);
        return x == y ? QString() : where + QStringLiteral(": boolean");
    }
    case PLIST_UINT: {
        uint64_t x = 0, y = 0;
        plist_get_uint_val(a, &x);
        plist_get_uint_val(b, &y);
        return x == y ? QString() : where + QStringLiteral(": %1 became %2").arg(x).arg(y);
    }
    case PLIST_REAL: {
        double x = 0, y = 0;
        plist_get_real_val(a, &x);
        plist_get_real_val(b, &y);
        // Compared exactly, with no tolerance: the binary form stores the bits of a double, so an
        // untouched value comes back identical.
        return x == y ? QString() : where + QStringLiteral(": %1 became %2").arg(x).arg(y);
    }
    case PLIST_STRING: {
        char *x = nullptr;
        char *y = nullptr;
        plist_get_string_val(a, &x);
        plist_get_string_val(b, &y);
        const bool same = QByteArray(x) == QByteArray(y);
        // The message is put together before the two copies are freed, as it reads from both.
        const QString text = same ? QString() : where + QStringLiteral(": '%1' became '%2'").arg(x, y);
        free(x);
        free(y);
        return text;
    }
    case PLIST_DATA: {
        char *x = nullptr;
        char *y = nullptr;
        uint64_t xl = 0, yl = 0;
        plist_get_data_val(a, &x, &xl);
        plist_get_data_val(b, &y, &yl);
        // The byte arrays are made with explicit lengths, so bytes after a zero count too, and so
        // does a difference in length alone.
        const bool same = QByteArray(x, qsizetype(xl)) == QByteArray(y, qsizetype(yl));
        free(x);
        free(y);
        return same ? QString() : where + QStringLiteral(": data");
    }
    default:
        // For other node types an equal type is enough. toPlist() writes none of them.
        return {};
    }
}

class ActionsFileRoundTripTest : public PluginEditorTest
{
};

} // namespace

TEST_F(ActionsFileRoundTripTest, EveryModelOfTheFamiliesIsSavedAsWritten)
{
    writeEmptyObjectFiles();
    // Every offered model, the ones handled without being offered, one the family does not
    // handle; each with keys of this system's future that must survive.
    const QList<std::pair<QString, QList<int>>> extraModels {{"PauseShortcut", {15}}, {"QovaShortcut", {2}},
        {"OndrelShortcut", {9, 10}}, {"ApplicationShortcut", {23}}, {"FolderShortcut", {3}},
        {"FinderWindowShortcut", {3}}};
    // Keys added to the data of each action: a real, raw bytes with a leading zero, a list of
    // mixed types and a nested dictionary. Between them they reach the branches of difference()
    // that a model's own data may not.
    const QVariantMap unknown {{"FutureReal", 0.25}, {"FutureData", QByteArray("\x00\x01\xfe", 3)},
        {"FutureList", QVariantList {true, QString("two"), 3}}, {"FutureDict", QVariantMap {{"n", 4}}}};
    QVariantList actions;
    quint32 id = 1;
    for (const auto &[className, extra] : extraModels) {
        const auto cls = qova::ClassRegistry::shared().classNamedAs<QVActionClass>(className);
        ASSERT_TRUE(cls) << qPrintable(className);
        // The offered models come from the class itself, so a model added there is covered without
        // a change here. The extra numbers have to be listed by hand.
        for (int model : cls->modelsID() + extra) {
            // Only the "actiondata" part of the new action is used; the record around it is built
            // below. "Action" is then set explicitly, so the stored model is the one being tested,
            // whatever the defaults held.
            QVariantMap data = cls->newDataForAction(model).value("actiondata").toMap();
            data.insert("Action", model);
            data.insert(unknown);
            // The IDs run from 1 without gaps. After the last action, id is one past the highest
            // in use, which serves both as "nextID" in the file and as the end of the loop that
            // opens the actions.
            actions << QVariantMap {{"actionID", id++}, {"actionclass", className}, {"actiondata", data},
                {"actioneditorrect", "{{0, 0}, {0, 0}}"},
                {"actionname", QStringLiteral("%1 %2").arg(className).arg(model)}, {"actionnotused", true}};
        }
    }
    // Kept until the end of the test: this tree, not the file, is what the saved data is compared
    // with.
    Plist written(toPlist(QVariantMap {{"actionsarray", actions}, {"nextID", id}}));
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(written.get(), &bytes, &length);
    {
        // The inner block closes the file, and so flushes it, before readPrefs() reads it.
        QFile file(objectsFolder() + "/Actions.plist");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes, length);
    }
    // The buffer was allocated by libplist and goes back to it, once the file has been written.
    plist_to_bin_free(bytes);

    const QVEFiles::ReadResult read = QVEFiles::shared().readPrefs();
    ASSERT_TRUE(read.read.contains("Actions.plist")) << qPrintable(read.unreadable.join(u','));
    for (quint32 actionID = 1; actionID < id; ++actionID) {
        const auto action = QVEActionsManager::sharedManager().actionWithID(actionID);
        ASSERT_TRUE(action) << actionID;
        // Shown in the list (validity, image), opened and accepted.
        action->isValid();
        // Both results are dropped. The calls count for their effect: should one of them alter the
        // stored data, the comparison at the end would show it.
        action->imageValueWithSize(32);
        QVEActionEditor *editor = open(action);
        ASSERT_NE(editor, nullptr) << actionID;
        editor->okButton()->click();
        // OK must also close the editor. An action that still has one was not accepted, and the
        // message names it.
        EXPECT_EQ(action->editor(), nullptr) << qPrintable(action->nameValue());
    }
    ASSERT_TRUE(QVEFiles::shared().writePrefs().ok());

    QFile file(objectsFolder() + "/Actions.plist");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    // Starts as null and stays null when the bytes cannot be parsed, which the assertion on back
    // catches. From there on back owns the tree.
    plist_t readBack = nullptr;
    plist_from_memory(saved.constData(), uint32_t(saved.size()), &readBack);
    Plist back(readBack);
    ASSERT_TRUE(back);
    plist_t before = plist_dict_get_item(written.get(), "actionsarray");
    plist_t after = plist_dict_get_item(back.get(), "actionsarray");
    // Together with the search by ID below, equal sizes prove that no action was lost and none
    // added.
    ASSERT_EQ(plist_array_get_size(after), plist_array_get_size(before));
    for (uint32_t i = 0; i < plist_array_get_size(before); ++i) {
        plist_t original = plist_array_get_item(before, i);
        uint64_t actionID = 0;
        plist_get_uint_val(plist_dict_get_item(original, "actionID"), &actionID);
        plist_t match = nullptr;
        // Actions are matched by ID, not by position, so the saved array may have another order.
        // The record found belongs to back and is not freed.
        for (uint32_t j = 0; j < plist_array_get_size(after); ++j) {
            uint64_t savedID = 0;
            plist_get_uint_val(plist_dict_get_item(plist_array_get_item(after, j), "actionID"), &savedID);
            if (savedID == actionID)
                match = plist_array_get_item(after, j);
        }
        ASSERT_TRUE(match) << actionID;
        char *name = nullptr;
        plist_get_string_val(plist_dict_get_item(original, "actionname"), &name);
        // The action's name, such as "FolderShortcut 3", starts the path in the message and so
        // tells the class and model that failed.
        const QString where = QString::fromUtf8(name);
        free(name);
        // Comparing with an empty string, not testing for one, makes a failure print where the
        // first difference lies.
        EXPECT_EQ(
            difference(plist_dict_get_item(original, "actiondata"), plist_dict_get_item(match, "actiondata"), where),
            QString());
    }
}
