/*
 * Runs a modal preferences dialog whose controls mirror a dictionary read from and written to the
 * preferences file. The constructor builds five panes and registers keyed check boxes and sliders
 * in two hashes, which loading and saving walk generically, while the other controls are read and
 * written one by one. A run starts in editPreferences, which fills the controls and then blocks;
 * OK, the restart button and the check button go through finish into setPreferences, which writes
 * the file before it touches the login item, the user defaults or the engine. Edits made in
 * sub-dialogs stay in member maps until that save. Restart and version check are only noted while
 * the dialog is up and are carried out after it has closed.
 */
#include "QVEPreferencesEditor.h"

#include "QVEAppLog.h"
#include "QVEEngineLink.h"
#include "QVELoginItem.h"
#include "QVEPreferencesFile.h"

#include <Folders.h>
#include <QVEFiles.h>
#include <QVEImages.h>
#include <QVERunParamsEditor.h>
#include <QVERunParamsLabels.h>
#include <QVEStrings.h>
#include <QVEValues.h>
#include <QVHostServices.h>
#include <QVObjectFiles.h>
#include <QVScreenPoint.h>
#include <TextForms.h>
#include <UserDefaults.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleValidator>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The update framework's two defaults in the editor's user defaults.
const QString kCheckAtStartup = QStringLiteral("SUCheckAtStartup");
const QString kCheckInterval = QStringLiteral("SUScheduledCheckInterval");
// In seconds: 24 × 60 × 60 = 86400. It is stored only while the update check is ticked.
constexpr int kDay = 86400;

// Gives a control the name a screen reader speaks. Several builders read it back with
// accessibleName() as the visible row label, so it has to be set before the row is added.
void named(QWidget *widget, const QString &name)
{
    widget->setAccessibleName(name);
}

} // namespace

// Builds the whole window once, with no preference values in it: getPreferences fills the controls
// at each opening.
QVEPreferencesEditor::QVEPreferencesEditor(QWidget *parent)
    : QDialog(parent)
    , m_selector(new QListWidget(this))
    , m_panes(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("QVEPreferencesPanel"));
    m_selector->setViewMode(QListView::IconMode);
    m_selector->setFlow(QListView::LeftToRight);
    m_selector->setMovement(QListView::Static);
    m_selector->setWrapping(false);
    m_selector->setIconSize(QSize(32, 32));
    m_selector->setGridSize(QSize(96, 64));
    m_selector->setFixedHeight(76);
    m_selector->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    named(m_selector, QVEStrings::text("Panneaux", "Preference Panes"));
    const char *const fallbacks[] = {"General", "Actions", "Shortcuts", "Menus", "Palettes"};
    for (int i = 0; i < 5; ++i) {
        // "pref0" to "pref4" serve as icon name, as key of the localized title and as the item's
        // user data. The number is also the row, which displayPrefAtIndex uses as pane index.
        const QString identifier = QStringLiteral("pref%1").arg(i);
        auto *item = new QListWidgetItem(QVEImages::iconWithName(identifier),
            QVEStrings::localized(identifier, QString::fromLatin1(fallbacks[i])), m_selector);
        item->setData(Qt::UserRole, identifier);
        item->setTextAlignment(Qt::AlignHCenter);
    }
    connect(m_selector, &QListWidget::currentRowChanged, this, &QVEPreferencesEditor::displayPrefAtIndex);

    // The order of these calls must match the order of the selector's items, because row and pane
    // share one index. A pane moved here without its item would open under another title.
    m_panes->addWidget(buildGeneral());
    m_panes->addWidget(buildActions());
    m_panes->addWidget(buildShortcuts());
    m_panes->addWidget(buildMenus());
    m_panes->addWidget(buildPalettes());

    auto *version = new QLabel(QStringLiteral("v. %1").arg(QCoreApplication::applicationVersion()), this);
    named(version, QVEStrings::text("Version", "Version"));
    m_ok = new QPushButton(QVEStrings::text("OK", "OK"), this);
    m_cancel = new QPushButton(QVEStrings::text("Annuler", "Cancel"), this);
    m_ok->setDefault(true);
    named(m_ok, m_ok->text());
    named(m_cancel, m_cancel->text());
    connect(m_ok, &QPushButton::clicked, this, &QVEPreferencesEditor::stopPanel);
    connect(m_cancel, &QPushButton::clicked, this, &QVEPreferencesEditor::abortPanel);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(version);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_selector);
    layout->addWidget(m_panes);
    layout->addLayout(buttons);
    setMinimumWidth(520);
}

QVEPreferencesEditor::~QVEPreferencesEditor() = default;

// Creates a check box bound to a key of the preferences dictionary. Being in m_checks is enough
// for getPreferences to load it and setPreferences to save it as a bool, so a new option needs no
// other code. The pane must already have its layout, since the box is appended to it; the pane
// owns the box.
QCheckBox *QVEPreferencesEditor::addCheck(QWidget *pane, const QString &key, const char *textKey, const char *fallback)
{
    auto *check = new QCheckBox(QVEStrings::text(textKey, fallback), pane);
    check->setObjectName(key);
    named(check, check->text());
    m_checks.insert(key, check);
    pane->layout()->addWidget(check);
    return check;
}

// Creates a slider bound to a dictionary key; like the checks, it is loaded and saved through its
// hash. It has no parent yet: the caller must put it in a layout that ends up on a pane, which
// then owns it. The range also limits what can be loaded and therefore saved.
QSlider *QVEPreferencesEditor::addSlider(const QString &key, int minimum, int maximum)
{
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(key);
    slider->setRange(minimum, maximum);
    m_sliders.insert(key, slider);
    return slider;
}

QWidget *QVEPreferencesEditor::buildGeneral()
{
    auto *pane = new QWidget;
    auto *layout = new QVBoxLayout(pane);
    // Kept out of m_checks on purpose: its state comes from the login item and not from the file,
    // and a place in the hash would write it out as a preference.
    m_loginItem = new QCheckBox(QVEStrings::text("PrefLaunchStartup", "Start the engine when I log in"), pane);
    named(m_loginItem, m_loginItem->text());
    layout->addWidget(m_loginItem);
    QCheckBox *allUsers = addCheck(
        pane, QStringLiteral("GEAllUsers"), "PrefAllUsers", "Keep the objects for all users of this computer");
    // clicked is emitted for the user's action but not for setChecked, so loading the values or
    // putting the check back does not ask the question again.
    connect(allUsers, &QCheckBox::clicked, this, &QVEPreferencesEditor::modifyAllUsers);
    addCheck(
        pane, QStringLiteral("GECheckUpdate"), "PrefCheckUpdate", "Check for new versions at start-up and every day");
    m_checkNow = new QPushButton(QVEStrings::text("VerifierMaintenant", "Check Now"), pane);
    named(m_checkNow, m_checkNow->text());
    connect(m_checkNow, &QPushButton::clicked, this, &QVEPreferencesEditor::checkUpdateNow);
    layout->addWidget(m_checkNow, 0, Qt::AlignLeft);
    addCheck(pane, QStringLiteral("GEReportEachItem"), "PrefReportEachItem", "Show the report after each new line");
    auto *days = new QHBoxLayout;
    m_days = new QLineEdit(pane);
    // An empty field is not blocked by the validator while typing; setPreferences reads it as 0.
    m_days->setValidator(new QIntValidator(-1, 100000, m_days));
    m_days->setMaximumWidth(80);
    named(m_days, QVEStrings::text("PrefDaysSaveReport", "Days of report kept (0: every day)"));
    days->addWidget(new QLabel(m_days->accessibleName(), pane));
    days->addWidget(m_days);
    days->addStretch();
    layout->addLayout(days);
    addCheck(pane, QStringLiteral("GEDontAnimateWindow"), "PrefDontAnimate",
        "Open and close editing windows without animation");
    m_restart = new QPushButton(QVEStrings::text("RedemarrerMaintenant", "Restart the Engine and Quit"), pane);
    named(m_restart, m_restart->text());
    connect(m_restart, &QPushButton::clicked, this, &QVEPreferencesEditor::restartNow);
    layout->addWidget(m_restart, 0, Qt::AlignLeft);
    layout->addStretch();
    return pane;
}

QWidget *QVEPreferencesEditor::buildActions()
{
    auto *pane = new QWidget;
    auto *layout = new QVBoxLayout(pane);
    addCheck(pane, QStringLiteral("ACSuggestNameNew"), "PrefSuggestNameNew", "Suggest a name for new actions");
    addCheck(pane, QStringLiteral("ACSuggestNameModified"), "PrefSuggestNameModified",
        "Suggest a new name when an action's settings change");
    layout->addStretch();
    return pane;
}

QWidget *QVEPreferencesEditor::buildShortcuts()
{
    auto *pane = new QWidget;
    auto *layout = new QVBoxLayout(pane);
    // Adds one line with a title, a wrapping summary and an edit button. The label is taken by
    // reference to a pointer so that the member itself is set, and showParameterLabels can fill it
    // later. The captures by reference are fine because the lambda is called only inside this
    // method; connect copies the member pointer it is given.
    auto row = [&](QLabel *&label, const char *key, const char *fallback, void (QVEPreferencesEditor::*modify)()) {
        auto *box = new QHBoxLayout;
        auto *title = new QLabel(QVEStrings::text(key, fallback), pane);
        label = new QLabel(pane);
        label->setWordWrap(true);
        named(label, title->text());
        auto *button = new QPushButton(QVEStrings::text("Modifier", "Edit…"), pane);
        // Both buttons show the same word, so the title is put in front to let a screen reader
        // tell them apart.
        named(button, title->text() + QStringLiteral(" ") + button->text());
        connect(button, &QPushButton::clicked, this, modify);
        box->addWidget(title);
        box->addWidget(label, 1);
        box->addWidget(button);
        layout->addLayout(box);
    };
    row(m_runLabel, "PrefRunParameters", "New shortcuts run:", &QVEPreferencesEditor::modifySCRunParameters);
    row(m_actionsRunLabel, "PrefActionsRunParameters",
        "New actions of a shortcut:", &QVEPreferencesEditor::modifySCActionsRunParameters);
    addCheck(pane, QStringLiteral("CopyActions"), "PrefCopyActions", "Duplicating a shortcut duplicates its actions");
    layout->addStretch();
    return pane;
}

QWidget *QVEPreferencesEditor::buildMenus()
{
    auto *pane = new QWidget;
    auto *layout = new QVBoxLayout(pane);
    // This check governs the two below it. They are created from a braced list, which is evaluated
    // left to right, so the image check is added to the layout before the name check.
    QCheckBox *inBar = addCheck(pane, QStringLiteral("MEMenuInBar"), "PrefMenuInBar", "New menus show in the menu bar");
    // Handles the user's clicks only; getPreferences calls modifyMEInBar itself, because
    // setChecked does not emit clicked.
    connect(inBar, &QCheckBox::clicked, this, &QVEPreferencesEditor::modifyMEInBar);
    // The two that shape the menus in the bar sit under it, indented by the layout, not by spaces
    // that a screen reader would read out.
    for (QCheckBox *under :
        {addCheck(pane, QStringLiteral("MEMenuImageInBar"), "PrefMenuImageInBar", "with their image"),
            addCheck(pane, QStringLiteral("MEMenuNameInBar"), "PrefMenuNameInBar", "with their name")})
        under->setStyleSheet(QStringLiteral("margin-left: 20px"));
    addCheck(pane, QStringLiteral("MEMenuShowImage"), "PrefMenuShowImage", "Show the items' images");
    addCheck(pane, QStringLiteral("MEMenuShowCombo"), "PrefMenuShowCombo", "Show the shortcuts' key combinations");
    layout->addStretch();
    return pane;
}

QWidget *QVEPreferencesEditor::buildPalettes()
{
    auto *pane = new QWidget;
    auto *layout = new QVBoxLayout(pane);
    addCheck(pane, QStringLiteral("PAPaletteShowActive"), "PrefPaletteShowActive",
        "New palettes appear when they become active");

    auto *form = new QFormLayout;
    m_origin = new QComboBox(pane);
    // The index is stored as item data and saved as the origin, so the order is part of the file's
    // meaning. It must agree with pointOnScreenForPointOnScreen, where 1 and 2 are the right
    // corners and 2 and 3 the bottom ones.
    const char *const corners[] = {"Top Left", "Top Right", "Bottom Right", "Bottom Left"};
    for (int tag = 0; tag < 4; ++tag)
        m_origin->addItem(
            QVEStrings::text(QStringLiteral("Origine%1").arg(tag).toLatin1().constData(), corners[tag]), tag);
    named(m_origin, QVEStrings::text("PrefPaletteOrigin", "Counted from"));
    form->addRow(m_origin->accessibleName(), m_origin);
    auto *place = new QHBoxLayout;
    m_x = new QLineEdit(pane);
    m_y = new QLineEdit(pane);
    for (QLineEdit *field : {m_x, m_y}) {
        // Negative numbers are allowed: a point picked on a screen to the left of the main one or
        // above it has negative coordinates relative to the main screen.
        field->setValidator(new QIntValidator(-100000, 100000, field));
        field->setMaximumWidth(70);
    }
    named(m_x, QStringLiteral("X"));
    named(m_y, QStringLiteral("Y"));
    m_pick = new QPushButton(QVEStrings::text("DefinirPosition", "Point at…"), pane);
    named(m_pick, m_pick->text());
    connect(m_pick, &QPushButton::clicked, this, &QVEPreferencesEditor::modifyPAPaletteLocation);
    place->addWidget(new QLabel(QStringLiteral("X"), pane));
    place->addWidget(m_x);
    place->addWidget(new QLabel(QStringLiteral("Y"), pane));
    place->addWidget(m_y);
    place->addWidget(m_pick);
    place->addStretch();
    form->addRow(QVEStrings::text("PrefPaletteLocation", "Location"), place);
    layout->addLayout(form);
    addCheck(pane, QStringLiteral("PAPaletteTitleOutside"), "PrefPaletteTitleOutside",
        "Shrink to the title bar while the pointer is outside");

    auto *sliders = new QFormLayout;
    struct SliderRow
    {
        const char *key;
        const char *textKey;
        const char *fallback;
        int minimum;
        int maximum;
    };
    // Each row gives the dictionary key, the text key with its fallback, and the inclusive range.
    // Narrowing a range changes stored values too: a number outside it is pulled to the nearest
    // end when loaded and saved that way on OK.
    const SliderRow rows[] = {
        {"PAPaletteOutsideTransparency", "PrefPaletteTransparency", "Transparency outside (%)", 0, 90},
        {"PAPaletteItemsInWidth", "PrefPaletteItemsInWidth", "Buttons per row", 1, 20},
        {"PAPaletteItemsImageSize", "PrefPaletteImageSize", "Image size", 8, 128},
        {"PAPaletteItemsFontSize", "PrefPaletteFontSize", "Font size", 8, 36},
    };
    for (const SliderRow &row : rows) {
        QSlider *slider = addSlider(QString::fromLatin1(row.key), row.minimum, row.maximum);
        auto *value = new QLabel(pane);
        value->setMinimumWidth(30);
        // The label is the context object of the connection, so the connection ends with the label
        // and the captured pointer is not used after that.
        connect(slider, &QSlider::valueChanged, value, [value](int v) { value->setNum(v); });
        named(slider, QVEStrings::text(row.textKey, row.fallback));
        auto *box = new QHBoxLayout;
        box->addWidget(slider, 1);
        box->addWidget(value);
        sliders->addRow(slider->accessibleName(), box);
    }
    m_itemsType = new QComboBox(pane);
    const char *const styles[] = {"Image and Title", "Image", "Title", "Image over Title", "Small Image and Title",
        "Round Image", "Square Image"};
    // The position in the list is also the saved style number and picks the icon and text keys,
    // for example 5 for "ButtonType5" and "Round Image". Reordering the styles would change the
    // meaning of files already written.
    for (int tag = 0; tag < 7; ++tag)
        m_itemsType->addItem(QVEImages::iconWithName(QStringLiteral("ButtonType%1").arg(tag)),
            QVEStrings::text(QStringLiteral("ButtonTypeName%1").arg(tag).toLatin1().constData(), styles[tag]), tag);
    named(m_itemsType, QVEStrings::text("PrefPaletteItemsType", "Button style"));
    sliders->addRow(m_itemsType->accessibleName(), m_itemsType);
    m_delay = new QLineEdit(pane);
    // From 0 to 3600 seconds with two decimals. The text may hold a decimal comma, which
    // setPreferences accepts as well as a point.
    m_delay->setValidator(new QDoubleValidator(0, 3600, 2, m_delay));
    m_delay->setMaximumWidth(80);
    named(m_delay, QVEStrings::text("PrefPaletteDelay", "Wait after the pointer leaves (s)"));
    sliders->addRow(m_delay->accessibleName(), m_delay);
    layout->addLayout(sliders);
    layout->addStretch();
    return pane;
}

// Mirrors each axis that the origin counts from the far side. On a 1920 × 1080 screen the point
// (100, 50) stays as it is for origin 0, becomes (1820, 50) for 1, (1820, 1030) for 2 and (100,
// 1030) for 3. The point must already be relative to the screen's top left corner.
QPoint QVEPreferencesEditor::pointOnScreenForPointOnScreen(QPoint point, int origin, QSize screen)
{
    if (origin == 1 || origin == 2)
        point.setX(screen.width() - point.x());
    if (origin == 2 || origin == 3)
        point.setY(screen.height() - point.y());
    return point;
}

// Rewrites both summaries from the member maps, so it has to be called after each change to them,
// whether by loading or by a sub-dialog. The second label shows the run part and the result part
// with a blank line between.
void QVEPreferencesEditor::showParameterLabels()
{
    m_runLabel->setText(QVERunParamsLabels::labelOfRunParametersDict(m_runParams).trimmed());
    m_actionsRunLabel->setText(
        QStringLiteral("%1\n\n%2")
            .arg(QVERunParamsLabels::labelOfRunParametersDict(m_actionsRunParams).trimmed(),
                QVERunParamsLabels::labelOfResultParametersDict(m_actionsResultParams).trimmed()));
}

// Loads the file's values and the login item's state into the controls, dropping edits left over
// from a cancelled run. It writes nothing.
void QVEPreferencesEditor::getPreferences()
{
    using namespace QVEValues;
    // The whole dictionary is kept, and setPreferences starts from it; that is how keys without a
    // control here survive a save.
    m_values = QVEPreferencesFile::shared().values();
    // Remembered so that setPreferences touches the login item only when the check differs from
    // this state.
    m_loadAtStart = QVELoginItem::isLoginItem();
    m_loginItem->setChecked(m_loadAtStart);
    for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it)
        it.value()->setChecked(boolValue(m_values.value(it.key())));
    m_days->setText(QString::number(intValue(m_values.value(QStringLiteral("GEDaysSaveReport")))));
    m_runParams = mapValue(m_values.value(QStringLiteral("SCRunParameters")));
    m_actionsRunParams = mapValue(m_values.value(QStringLiteral("SCActionsRunParameters")));
    m_actionsResultParams = mapValue(m_values.value(QStringLiteral("SCActionsResultParameters")));
    showParameterLabels();
    // findData gives -1 for a number that is not among the items; the first corner is then shown,
    // and OK would save 0.
    const int origin = m_origin->findData(int(intValue(m_values.value(QStringLiteral("PAPaletteLocationOrigin")))));
    m_origin->setCurrentIndex(origin < 0 ? 0 : origin);
    const QPointF location = qova::pointFromString(stringValue(m_values.value(QStringLiteral("PAPaletteLocation"))));
    // The fields take whole numbers, so fractions are cut towards zero: 12.7 shows as 12 and -12.7
    // as -12.
    m_x->setText(QString::number(qint64(std::trunc(location.x()))));
    m_y->setText(QString::number(qint64(std::trunc(location.y()))));
    // A missing key puts its slider at its lowest position.
    for (auto it = m_sliders.cbegin(); it != m_sliders.cend(); ++it) {
        it.value()->setValue(it.value()->minimum()); // the label follows even when unchanged
        // The slider clamps what it is given: a stored 200 for the image size, whose range is 8 to
        // 128, shows as 128.
        it.value()->setValue(int(intValue(m_values.value(it.key()))));
        // setValue signals only a real change. A new transparency slider already stands at 0, so a
        // stored 0 would leave its number label blank without this signal.
        Q_EMIT it.value()->valueChanged(it.value()->value());
    }
    const int type = m_itemsType->findData(int(intValue(m_values.value(QStringLiteral("PAPaletteItemsType")))));
    m_itemsType->setCurrentIndex(type < 0 ? 0 : type);
    m_delay->setText(QString::number(doubleValue(m_values.value(QStringLiteral("PAPaletteDeactivatedDelay")))));
    // The bar's image and name follow the in-bar check.
    modifyMEInBar();
}

// Switches the pane, the selector and the window title together. It is called both from code and
// by the selector's own signal, which is why it tolerates being told the row already shown.
void QVEPreferencesEditor::displayPrefAtIndex(int index)
{
    // The list reports -1 when it has no current row; that and a repeated index change nothing.
    if (index < 0 || index > 4 || index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    // Setting the row would emit currentRowChanged and call this method again from within itself.
    const QSignalBlocker blocker(m_selector);
    m_selector->setCurrentRow(index);
    m_panes->setCurrentIndex(index);
    setWindowTitle(m_selector->item(index)->text());
}

// Runs one complete session. The requests are cleared first, so a restart or check asked for in an
// earlier run is not repeated.
void QVEPreferencesEditor::editPreferences()
{
    getPreferences();
    m_wantRestart = false;
    m_wantCheck = false;
    // Without this reset, displayPrefAtIndex(0) would return early when pane 0 was the last one
    // shown, and the title would not be set again.
    m_selectedIndex = -1;
    displayPrefAtIndex(0);
    // Each opening starts from the pane list, not from a control of the pane shown last time.
    m_selector->setFocus();
    // Returns only once the dialog is closed. The preferences have been written by then, so the
    // restart and the version check below come after the save.
    if (QVEModalPanel::run(this) != QDialog::Accepted)
        return;
    if (m_wantRestart && m_shell.restartAndQuit)
        m_shell.restartAndQuit();
    if (m_wantCheck && m_shell.checkVersion)
        m_shell.checkVersion();
}

// The single way out for the buttons. It returns false only when saving failed and the window is
// still open, which lets the callers withdraw what they had noted; cancelling counts as finished
// and returns true.
bool QVEPreferencesEditor::finish(bool ok)
{
    if (!ok) {
        reject();
        return true;
    }
    if (!setPreferences())
        return false; // told; the window stays
    accept();
    return true;
}

void QVEPreferencesEditor::stopPanel()
{
    finish(true);
}

void QVEPreferencesEditor::abortPanel()
{
    finish(false);
}

void QVEPreferencesEditor::closeEvent(QCloseEvent *event)
{
    // The close box cancels.
    reject();
    event->accept();
}

// Acts as OK and notes that a restart should follow. The restart itself is left to
// editPreferences, after the panel has ended.
void QVEPreferencesEditor::restartNow()
{
    m_wantRestart = true;
    // After a failed save the window stays open. If the flag remained set, a later plain OK would
    // restart the engine too.
    if (!finish(true))
        m_wantRestart = false;
}

// Works like restartNow: the values are saved first, so the check runs after the new settings have
// been sent, and a failed save withdraws the request.
void QVEPreferencesEditor::checkUpdateNow()
{
    m_wantCheck = true;
    if (!finish(true))
        m_wantCheck = false;
}

// With the menu bar check off, the two dependent checks are cleared as well as disabled, so they
// are saved as false. Turning it on again only enables them: ticks cleared before do not come
// back. Called on loading too, so a stored true for the image is shown as unticked when
// "MEMenuInBar" is false.
void QVEPreferencesEditor::modifyMEInBar()
{
    const bool inBar = m_checks.value(QStringLiteral("MEMenuInBar"))->isChecked();
    for (const char *key : {"MEMenuImageInBar", "MEMenuNameInBar"}) {
        QCheckBox *check = m_checks.value(QString::fromLatin1(key));
        if (!inBar)
            check->setChecked(false);
        check->setEnabled(inBar);
    }
}

void QVEPreferencesEditor::modifySCRunParameters()
{
    const std::optional<QVariantMap> edited = QVERunParamsEditor::sharedEditor().editRunParameters(
        m_runParams, QVEStrings::text("EditDefaultRunParams", "Run Parameters of New Shortcuts"));
    // No result means no change. An accepted one goes only into the member map: it reaches the
    // file with OK, and after Cancel the next getPreferences replaces it.
    if (!edited)
        return;
    m_runParams = *edited;
    showParameterLabels();
}

void QVEPreferencesEditor::modifySCActionsRunParameters()
{
    // Both maps travel in one dictionary, and the same two keys must be used to take the result
    // apart below.
    const std::optional<QVariantMap> edited = QVERunResultParamsEditor::sharedEditor().editRunResultParameters(
        {{QStringLiteral("runparams"), m_actionsRunParams}, {QStringLiteral("resultparams"), m_actionsResultParams}},
        QVEStrings::text("EditDefaultActionsRunResultParams", "Run and Result Parameters of New Actions"));
    if (!edited)
        return;
    m_actionsRunParams = QVEValues::mapValue(edited->value(QStringLiteral("runparams")));
    m_actionsResultParams = QVEValues::mapValue(edited->value(QStringLiteral("resultparams")));
    showParameterLabels();
}

void QVEPreferencesEditor::modifyPAPaletteLocation()
{
    // The editor keeps working while the user points: the answer comes later.
    QPointer<QVEPreferencesEditor> self(this);
    // Captures a guarded pointer because the dialog may have been destroyed before the user
    // points; the callback then does nothing.
    QVScreenPoint::pickScreenPoint(this, [self](std::optional<QPoint> point) {
        if (!self || !point)
            return; // cancelled: the fields keep their values
        // The shell's screen comes first, then the primary screen, and an empty rectangle when
        // there is neither.
        const QRect screen = self->m_shell.mainScreen ? self->m_shell.mainScreen()
            : QGuiApplication::primaryScreen()        ? QGuiApplication::primaryScreen()->geometry()
                                                      : QRect();
        // First made relative to the main screen, then counted from the chosen corner. With a 1920
        // × 1080 screen at (0, 0) and origin 1, the point (1900, 40) gives X 20 and Y 40. The
        // corner is read when the answer arrives, so a choice made while pointing counts.
        const QPoint onScreen = pointOnScreenForPointOnScreen(
            *point - screen.topLeft(), self->m_origin->currentData().toInt(), screen.size());
        self->m_x->setText(QString::number(onScreen.x()));
        self->m_y->setText(QString::number(onScreen.y()));
    });
}

// Works in two passes: the first copies each file under a ".new" name in the target folder, the
// second renames them into place. The target folder must already exist, since nothing here creates
// it.
bool QVEPreferencesEditor::copyObjectSet(const QString &from, const QString &to, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    QStringList names;
    for (QVObjectFiles::Kind kind : QVObjectFiles::kinds())
        names << QVObjectFiles::fileName(kind);
    // Every new file is written beside its place first: a failure leaves the folder as it was.
    QStringList written;
    for (const QString &name : std::as_const(names)) {
        const QString source = QDir(from).filePath(name);
        const QString staged = QDir(to).filePath(name + QStringLiteral(".new"));
        // QFile::copy does not overwrite, so a ".new" file left by an interrupted copy would make
        // this one fail.
        QFile::remove(staged);
        // A single source that is missing or unreadable ends the whole copy, and the files staged
        // so far are removed.
        if (!QFile::copy(source, staged)) {
            for (const QString &done : std::as_const(written))
                QFile::remove(done);
            return fail(QStringLiteral("cannot copy %1 into %2").arg(source, to));
        }
        written << staged;
    }
    // Reached only when every file is staged. Staged and final names lie in the same folder, so
    // this pass renames and does not copy contents again.
    for (const QString &name : std::as_const(names)) {
        const QString target = QDir(to).filePath(name);
        if (QFileInfo::exists(target)) {
            const QString kept = target + QStringLiteral(".previous");
            // QFile::rename refuses an existing destination, so the older ".previous" goes first.
            // One earlier generation is kept, not a history.
            QFile::remove(kept);
            if (!QFile::rename(target, kept))
                qCWarning(
                    lcEditorApp, "QVEPreferencesEditor copyObjectSet: %s cannot be kept aside", qPrintable(target));
        }
        if (!QFile::rename(target + QStringLiteral(".new"), target))
            return fail(QStringLiteral("cannot put %1 in place").arg(target));
    }
    return true;
}

void QVEPreferencesEditor::modifyAllUsers()
{
    QCheckBox *check = m_checks.value(QStringLiteral("GEAllUsers"));
    // The click has already toggled the check, so this is the state the user asks for, and going
    // back means setting !wanted.
    const bool wanted = check->isChecked();
    const QString target
        = qova::Folders::preferencesFolder(wanted ? qova::Folders::Domain::Local : qova::Folders::Domain::User);
    // A complete set is already there, so there is nothing to copy or ask; the tick stays and is
    // saved with OK.
    if (QVObjectFiles::objectsExistAtPath(target, QStringLiteral("QVEPreferencesEditor")))
        return;
    auto *host = QVHostServices::current().get();
    // Builds a new QFileInfo on each call, so the second use sees the folder as it is after the
    // shell has worked on it.
    const auto usable = [&target] {
        const QFileInfo folder(target);
        return folder.isDir() && folder.isWritable();
    };
    // Concerns the shared folder only. The user's own folder, if missing, is created further down
    // when the objects are copied.
    if (wanted && !usable()) {
        QString reason;
        // The shell's yes is not enough: the folder is tested again, and the tick is kept only if
        // this user can really write there.
        const bool made = m_shell.makeSharedFolder && m_shell.makeSharedFolder(target, &reason) && usable();
        if (!made) {
            check->setChecked(false);
            // Two different cases need different help: a missing folder has to be made by an
            // administrator, while an existing one that refuses writing calls for membership of
            // the group.
            const QString message = !QFileInfo(target).isDir()
                ? QVEStrings::format(QStringLiteral("DossierTousSansDroit"),
                    QStringLiteral("The folder for all users (%1) does not exist yet. An administrator must make it "
                                   "before objects can be kept there for all users."),
                    {target})
                : QVEStrings::format(QStringLiteral("DossierTousNonModifiable"),
                    QStringLiteral("You cannot write in the folder for all users (%1). Ask an administrator to add "
                                   "you to the group that may."),
                    {target});
            host->runAlertPanel(QVEStrings::text("ChooseAllUsersEmpty", "Objects for All Users"),
                reason.isEmpty() ? message : QStringLiteral("%1\n\n%2").arg(message, reason),
                QVEStrings::text("OK", "OK"));
            return;
        }
        // Made empty: the copy question follows.
    }
    const int answer = host->runAlertPanel(wanted
            ? QVEStrings::text(
                "ChooseAllUsersEmpty", "The folder for all users does not hold a complete set of objects.")
            : QVEStrings::text("ChooseThisUserEmpty", "Your own folder does not hold a complete set of objects."),
        QVEStrings::text(
            "CopySettings", "Copy the objects you use now there, or start there from the default objects?"),
        QVEStrings::text("UseCurrent", "Copy Current"), QVEStrings::text("UseDefault", "Use Defaults"),
        QVEStrings::text("Annuler", "Cancel"));
    // Cancel puts the check back to its state before the click; the other two answers leave it as
    // the user set it.
    if (answer == QVHostServices::AlertThirdButton) {
        check->setChecked(!wanted);
        return;
    }
    if (answer != QVHostServices::AlertFirstButton)
        return; // the defaults fill the folder at the next start
    // The folder in use now, as the shell gives it, or else the editor's own.
    const QString current
        = m_shell.objectsFolder ? m_shell.objectsFolder() : QVEFiles::shared().prefsPathForDataType(1);
    QString error;
    // The order matters: the copy needs the folder, and is skipped when it cannot be made. Either
    // step fills error for the message below, and the check goes back.
    if (!qova::Folders::createFolder(target, qova::Folders::Create::WithParents, &error)
        || !copyObjectSet(current, target, &error)) {
        check->setChecked(!wanted);
        host->runAlertPanel(QVEStrings::text("ErreurFichier", "File error"),
            QVEStrings::format(QStringLiteral("CopieObjetsImpossible"),
                QStringLiteral("The objects could not be copied (%1). Nothing was changed."), {error}),
            QVEStrings::text("OK", "OK"));
    }
}

// Gathers the controls into a dictionary, writes it and then spreads the new values. The result
// tells only whether the file was written: a login item that could not be changed is reported to
// the user but still gives true, and the window closes.
bool QVEPreferencesEditor::setPreferences()
{
    // Works on a copy, so m_values still matches the file if the write fails and the user tries
    // again.
    QVariantMap values = m_values;
    for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it)
        values.insert(it.key(), it.value()->isChecked());
    values.insert(QStringLiteral("GEDaysSaveReport"), m_days->text().toLongLong());
    values.insert(QStringLiteral("SCRunParameters"), m_runParams);
    values.insert(QStringLiteral("SCActionsRunParameters"), m_actionsRunParams);
    values.insert(QStringLiteral("SCActionsResultParameters"), m_actionsResultParams);
    values.insert(QStringLiteral("PAPaletteLocationOrigin"), qint64(m_origin->currentData().toInt()));
    // Both coordinates are stored as one string, the form getPreferences parses; an empty field
    // counts as 0.
    values.insert(QStringLiteral("PAPaletteLocation"),
        qova::stringFromPoint(QPointF(m_x->text().toLongLong(), m_y->text().toLongLong())));
    for (auto it = m_sliders.cbegin(); it != m_sliders.cend(); ++it)
        values.insert(it.key(), qint64(it.value()->value()));
    values.insert(QStringLiteral("PAPaletteItemsType"), qint64(m_itemsType->currentData().toInt()));
    // Parsed in the C locale after turning a comma into a point, so "2,5" and "2.5" both give 2.5
    // whatever the system's language. Text that is no number, such as an empty field, gives 0.
    const double delay = QLocale::c().toDouble(m_delay->text().trimmed().replace(u',', u'.'));
    values.insert(QStringLiteral("PAPaletteDeactivatedDelay"), delay);

    // Written first: a file that cannot be written leaves everything as it was.
    QString error;
    if (!QVEPreferencesFile::shared().writeValues(values, &error)) {
        QVHostServices::current()->runAlertPanel(QVEStrings::text("ErreurFichier", "File error"),
            QVEStrings::format(QStringLiteral("PreferencesPasEnregistrees"),
                QStringLiteral("The preferences could not be saved (%1). Nothing was changed."), {error}),
            QVEStrings::text("OK", "OK"));
        return false;
    }
    m_values = values;

    // Compared with the state read on loading, so an untouched check neither adds nor removes
    // anything. After a failure m_loadAtStart keeps its old value, still matching the last known
    // state.
    if (m_loginItem->isChecked() != m_loadAtStart) {
        QString reason;
        const bool done = m_loginItem->isChecked()
            ? QVELoginItem::addLoginItem(m_shell.enginePath ? m_shell.enginePath() : QString(), &reason)
            : QVELoginItem::removeLoginItem(&reason);
        if (done)
            m_loadAtStart = m_loginItem->isChecked();
        else
            QVHostServices::current()->runAlertPanel(QVEStrings::text("ErreurOuvertureSession", "Login item"),
                QVEStrings::format(QStringLiteral("OuvertureSessionPasChangee"),
                    QStringLiteral("Starting the engine at login could not be changed (%1)."), {reason}),
                QVEStrings::text("OK", "OK"));
    }

    const bool checkUpdate = values.value(QStringLiteral("GECheckUpdate")).toBool();
    auto &defaults = qova::UserDefaults::shared();
    defaults.setBool(checkUpdate, kCheckAtStartup);
    // The interval exists only while checks are wanted; turning them off removes the key instead
    // of storing a zero.
    if (checkUpdate)
        defaults.setInteger(kDay, kCheckInterval);
    else
        defaults.removeObject(kCheckInterval);
    defaults.synchronize();

    QVEFiles::applyPreferencesDict(values);
    // The three commands go out on each successful save, whether or not their values changed. The
    // delay is sent as the number parsed above, not as the field's text.
    QVEEngineLink::sendCommand(QStringLiteral("versioncheck"), checkUpdate);
    QVEEngineLink::sendCommand(
        QStringLiteral("reporteachitem"), values.value(QStringLiteral("GEReportEachItem")).toBool());
    QVEEngineLink::sendCommand(QStringLiteral("palettedelay"), delay);
    return true;
}
