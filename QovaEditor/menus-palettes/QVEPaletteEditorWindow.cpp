/*
 * Edits a working copy of one palette and writes it back only at OK. displayWithPalette() fills
 * the widgets from the palette and hands its undo manager to the frame and the lists. Changes to
 * the boxes, the place, the corner and the style then go through setValues(), which registers the
 * previous values as the undo step; the m_last fields hold the place, corner and style accepted so
 * far, while the widgets may already show something newer. The sliders bypass this and are read
 * when needed. stopEditing() collects everything, closes the window and then updates the palette
 * and the stores; abortEditing() closes without that and deletes a palette that is still new.
 */
#include "QVEPaletteEditorWindow.h"

#include "NotificationCenter.h"
#include "QVAction.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVEImages.h"
#include "QVEItemsList.h"
#include "QVELaunchersManager.h"
#include "QVENotifications.h"
#include "QVEPalettesManager.h"
#include "QVEShortcutLists.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVHostServices.h"
#include "QVMPLog.h"
#include "QVPalette.h"
#include "QVScreenPoint.h"
#include "QVShortcut.h"
#include "StripedTableView.h"
#include "UndoManager.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The key is read as Latin-1 and the fallback as UTF-8, so only the fallback may hold characters
// beyond Latin-1.
QString formatted(const char *key, const char *fallback, const QStringList &arguments)
{
    return QVEStrings::format(QString::fromLatin1(key), QString::fromUtf8(fallback), arguments);
}

// Whole numbers as the fields show them: truncated towards zero.
int whole(double value)
{
    // 12.9 gives 12 and -12.9 gives -12, where rounding down would give -13. modifyLocation()
    // compares with the same function, so the fields and the comparison agree.
    return int(std::trunc(value));
}

// A tag the box does not have shows the first entry. Only the display falls back: the m_last field
// keeps the stored number, and OK writes that number. Selecting by code does not send activated,
// so the modify methods are not triggered from here.
void selectTag(QComboBox *box, int tag)
{
    const int index = box->findData(tag);
    box->setCurrentIndex(index < 0 ? 0 : index);
}

} // namespace

std::shared_ptr<QVEPaletteEditorWindow> QVEPaletteEditorWindow::make()
{
    return QVEEditingFrame::create<QVEPaletteEditorWindow>();
}

// Builds the widgets and connections only; they get their values in displayWithPalette(). The
// handlers are tied to signals of user actions (clicked, activated, editingFinished), so filling
// the widgets by code creates no undo step.
QVEPaletteEditorWindow::QVEPaletteEditorWindow()
    : QVEItemsWindow(QVEEditingKind::palette(), QStringLiteral("SeulContextPalette"),
        QStringLiteral("A palette keeps at least one context."), QVEItemsList::paletteKind())
{
    m_showActive = new QCheckBox(withLetter(QVEStrings::text("PaletteShowActive", "Shown while active"), u'w'), this);
    m_showActive->setAccessibleName(QStringLiteral("Shown while active"));
    m_titleOutside
        = new QCheckBox(QVEStrings::text("PaletteTitleOutside", "Only its title while the pointer is outside"), this);
    m_titleOutside->setAccessibleName(QStringLiteral("Only the title outside"));
    connect(m_showActive, &QCheckBox::clicked, this, &QVEPaletteEditorWindow::modifyShowActive);
    connect(m_titleOutside, &QCheckBox::clicked, this, &QVEPaletteEditorWindow::modifyTitleOutside);

    m_x = new QLineEdit(this);
    m_x->setAccessibleName(QStringLiteral("Place, horizontal"));
    m_y = new QLineEdit(this);
    m_y->setAccessibleName(QStringLiteral("Place, vertical"));
    for (QLineEdit *field : {m_x, m_y}) {
        // With a validator, Qt holds back editingFinished while the text is not acceptable, so an
        // empty field or a lone minus sign does not reach modifyLocation() that way.
        field->setValidator(new QIntValidator(-100000, 100000, field));
        field->setMaximumWidth(80);
        connect(field, &QLineEdit::editingFinished, this, &QVEPaletteEditorWindow::modifyLocation);
    }
    m_origin = new QComboBox(this);
    m_origin->setAccessibleName(QStringLiteral("Measured from"));
    const char *corners[][2] = {{"OriginTopLeft", "Top left"}, {"OriginTopRight", "Top right"},
        {"OriginBottomRight", "Bottom right"}, {"OriginBottomLeft", "Bottom left"}};
    // The tag stored with each entry is the palette's locationOrigin, clockwise from 0 at the top
    // left. Reordering the table would change the meaning of stored palettes.
    for (int tag = 0; tag < 4; ++tag)
        m_origin->addItem(QVEStrings::text(corners[tag][0], corners[tag][1]), tag);
    connect(m_origin, &QComboBox::activated, this, &QVEPaletteEditorWindow::modifyLocationOrigin);
    m_itemsType = new QComboBox(this);
    m_itemsType->setAccessibleName(QStringLiteral("Button style"));
    const char *styles[][2] = {{"ItemsType0", "Name"}, {"ItemsType1", "Icon"}, {"ItemsType2", "Icon over name"},
        {"ItemsType3", "Name over icon"}, {"ItemsType4", "Icon left of name"}, {"ItemsType5", "Icon right of name"},
        {"ItemsType6", "Icon behind name"}};
    // The tag is the itemsType handed to the palette geometry, and it also picks the icon,
    // ButtonType0 to ButtonType6. Table order and numbers must stay together.
    for (int tag = 0; tag < 7; ++tag)
        m_itemsType->addItem(QVEImages::iconWithName(QStringLiteral("ButtonType%1").arg(tag)),
            QVEStrings::text(styles[tag][0], styles[tag][1]), tag);
    connect(m_itemsType, &QComboBox::activated, this, &QVEPaletteEditorWindow::modifyItemsType);
    m_pick = new QPushButton(withLetter(QVEStrings::text("DefinirPosition", "Pick on the Screen\u2026"), u'k'), this);
    m_pick->setAccessibleName(QStringLiteral("Pick the place on the screen"));
    connect(m_pick, &QPushButton::clicked, this, &QVEPaletteEditorWindow::pickLocation);

    m_previewButton = addButton(QVEStrings::text("Previsualiser", "Preview"), QStringLiteral("Preview"));
    connect(m_previewButton, &QPushButton::clicked, this, [this] {
        Busy busy(this);
        showPreview();
    });

    auto *content = new QWidget(this);
    auto *form = new QFormLayout;
    form->addRow(m_showActive);
    form->addRow(m_titleOutside);
    m_transparency = addSlider(form, QVEStrings::text("PaletteTransparency", "Transparency outside:"),
        QStringLiteral("Transparency outside"), 0, 100, &m_transparencyField);
    auto *place = new QHBoxLayout;
    place->addWidget(new QLabel(QStringLiteral("x"), content));
    place->addWidget(m_x);
    place->addWidget(new QLabel(QStringLiteral("y"), content));
    place->addWidget(m_y);
    place->addWidget(m_origin);
    place->addWidget(m_pick);
    place->addStretch(1);
    form->addRow(QVEStrings::text("PalettePlace", "Place:"), place);
    form->addRow(QVEStrings::text("PaletteStyle", "Buttons:"), m_itemsType);
    m_inWidth = addSlider(form, QVEStrings::text("PaletteInWidth", "Buttons per row:"),
        QStringLiteral("Buttons per row"), 1, 20, &m_inWidthField);
    m_imageSize = addSlider(form, QVEStrings::text("PaletteImageSize", "Image size:"), QStringLiteral("Image size"), 0,
        128, &m_imageSizeField);
    m_fontSize = addSlider(
        form, QVEStrings::text("PaletteFontSize", "Font size:"), QStringLiteral("Font size"), 0, 72, &m_fontSizeField);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form);
    layout->addLayout(tableBox(content, withLetter(QVEStrings::text("Elements", "Items"), u'e'), m_itemsTable,
                          m_addItem, m_removeItem),
        2);
    layout->addLayout(launchersAndContextsBox(content), 1);
    setContentWidget(content);
    m_previewButton->setText(withLetter(m_previewButton->text(), u'p'));
    cancelButton()->setText(withLetter(cancelButton()->text(), u'c'));
    okButton()->setText(withLetter(okButton()->text(), u'o'));
    content->setMinimumSize(560, 560);
}

QVEPaletteEditorWindow::~QVEPaletteEditorWindow() = default;

// Adds a titled row with a slider and its read-out and returns the slider; the read-out label
// comes back through readOut, which must not be null. The label stays empty until the value
// changes or displayWithPalette() sets it.
QSlider *QVEPaletteEditorWindow::addSlider(
    QFormLayout *form, const QString &title, const QString &name, int minimum, int maximum, QLabel **readOut)
{
    auto *slider = new QSlider(Qt::Horizontal, this);
    slider->setAccessibleName(name);
    slider->setRange(minimum, maximum);
    auto *field = new QLabel(this);
    field->setAccessibleName(name + QStringLiteral(" value"));
    field->setMinimumWidth(32);
    // The read-out follows the slider; the value is stored at OK, outside undo.
    connect(slider, &QSlider::valueChanged, field, [field](int value) { field->setNum(value); });
    auto *row = new QHBoxLayout;
    row->addWidget(slider, 1);
    row->addWidget(field);
    form->addRow(title, row);
    *readOut = field;
    return slider;
}

// ---- Display ----

void QVEPaletteEditorWindow::displayWithPalette(const std::shared_ptr<QVPalette> &palette)
{
    // A window that is already editing refuses another palette; taking it would overwrite working
    // values that have not been stored.
    if (!palette || isEdited())
        return;
    m_palette = palette;
    m_showActive->setChecked(palette->showActive());
    m_titleOutside->setChecked(palette->titleOutside());
    // The maximum has to grow before the value is set, because QSlider cuts a value to its range:
    // a stored 120 would otherwise become 100 and be written back as 100 at OK.
    m_transparency->setMaximum(std::max(m_transparency->maximum(), palette->outsideTransparency()));
    m_transparency->setValue(palette->outsideTransparency());
    // valueChanged is not sent when the slider already holds the value, so the read-out is set by
    // hand.
    m_transparencyField->setNum(m_transparency->value());
    // The committed place keeps its fractions; the fields show only the whole part.
    m_lastLocation = palette->location();
    showLocation(m_lastLocation);
    m_lastOrigin = palette->locationOrigin();
    selectTag(m_origin, m_lastOrigin);
    m_lastItemsType = palette->itemsType();
    selectTag(m_itemsType, m_lastItemsType);
    const std::pair<QSlider *, QLabel *> sliders[]
        = {{m_inWidth, m_inWidthField}, {m_imageSize, m_imageSizeField}, {m_fontSize, m_fontSizeField}};
    // Matched to the sliders above by index, so both arrays must keep the same order.
    const int values[] = {palette->itemsInWidth(), palette->itemsImageSize(), palette->itemsFontSize()};
    for (int i = 0; i < 3; ++i) {
        // A stored value beyond the slider's range widens it: OK never changes what it did not touch.
        sliders[i].first->setMaximum(std::max(sliders[i].first->maximum(), values[i]));
        sliders[i].first->setValue(values[i]);
        sliders[i].second->setNum(sliders[i].first->value());
    }
    // The items, the launchers, the contexts and the frame all get the palette's own undo manager,
    // so their steps form one sequence with those of setValues().
    qova::UndoManager *undo = palette->undoManager();
    m_items->setUndoManager(undo);
    m_items->setReferences(palette->itemsDictArray());
    setLauncherAndContextReferences(undo, palette->launchersDictArray(), palette->contextsDictArray());
    observeStores();
    openFrame(palette.get(), undo, palette->nameValue(), palette->editorRect());
    updateRemoveButtons();
    // The button's menu is used right after this without a null test, so it must exist by then.
    // Its entries are replaced by the action models, and choosing one calls newActionFromModel().
    buildAddMenus();
    QMenu *menu = m_addItem->menu();
    menu->clear();
    fillActionsMenu(menu, this, [this](const QVariantMap &model) { newActionFromModel(model); });
}

void QVEPaletteEditorWindow::makeFront()
{
    // Both base classes declare makeFront(). The qualified name picks the frame's version; without
    // it the method would call itself.
    QVEEditingFrame::makeFront();
}

// ---- The values ----

QVEPaletteEditorWindow::Values QVEPaletteEditorWindow::currentValues() const
{
    // A mix of sources: the name, place, corner and style are the last committed ones, while the
    // boxes and sliders are read from the widgets. Text typed but not yet taken is therefore not
    // included.
    Values values;
    values.name = lastName();
    values.showActive = m_showActive->isChecked();
    values.titleOutside = m_titleOutside->isChecked();
    values.outsideTransparency = m_transparency->value();
    values.location = m_lastLocation;
    values.locationOrigin = m_lastOrigin;
    values.itemsType = m_lastItemsType;
    values.itemsInWidth = m_inWidth->value();
    values.itemsImageSize = m_imageSize->value();
    values.itemsFontSize = m_fontSize->value();
    return values;
}

// Each call registers its own reverse. Moving from 10, 20 to 30, 40 stores a step with 10, 20;
// undoing it calls this method again, which stores 30, 40 for redo. The slider values travel along
// in Values but are not applied, so undoing a box leaves the sliders where they are.
void QVEPaletteEditorWindow::setValues(const Values &values, bool isUndo, const QString &undoString)
{
    if (!isEdited())
        return;
    // Has to be taken before any widget or m_last field changes, or the undo step would hold the
    // new values.
    const Values was = currentValues();
    registerUndo([this, was] { setValues(was, true, {}); });
    // Only a fresh command names the step. The undo call passes an empty string, which must not
    // replace the name.
    if (!isUndo && QVEEditingFrame::undoManager())
        QVEEditingFrame::undoManager()->setActionName(undoString);
    proposeName(values.name);
    m_showActive->setChecked(values.showActive);
    m_titleOutside->setChecked(values.titleOutside);
    // The fields are rewritten only when the committed place changes, so a step that concerns
    // something else leaves text being typed alone.
    if (values.location != m_lastLocation) {
        m_lastLocation = values.location;
        showLocation(m_lastLocation);
    }
    if (values.locationOrigin != m_lastOrigin) {
        m_lastOrigin = values.locationOrigin;
        selectTag(m_origin, m_lastOrigin);
    }
    if (values.itemsType != m_lastItemsType) {
        m_lastItemsType = values.itemsType;
        selectTag(m_itemsType, m_lastItemsType);
    }
}

// Setting the text by code does not send editingFinished, so this does not lead back into
// modifyLocation().
void QVEPaletteEditorWindow::showLocation(QPointF location)
{
    m_x->setText(QString::number(whole(location.x())));
    m_y->setText(QString::number(whole(location.y())));
}

// toInt() gives 0 for a text that is not a number, so an empty field counts as 0 here.
QPointF QVEPaletteEditorWindow::typedLocation() const
{
    return QPointF(m_x->text().toInt(), m_y->text().toInt());
}

// Runs after the click has already toggled the box. The title key contains %1, filled with the new
// state: switching on with "AnnulerShowActive%1" looks up "AnnulerShowActive1", switching off
// "AnnulerShowActive0".
void QVEPaletteEditorWindow::modifyBox(
    QCheckBox *box, const char *titleKey, const char *onFallback, const char *offFallback)
{
    if (!isEdited())
        return;
    const bool state = box->isChecked();
    const QString title = QVEStrings::localized(
        QString::fromLatin1(titleKey).arg(state ? 1 : 0), QString::fromUtf8(state ? onFallback : offFallback));
    // setValues() reads the box to learn the old state, so the click is taken back first. After a
    // click from off to on, state is true, the box returns to off, the undo step records off, and
    // setValues() checks the box again.
    box->setChecked(!state);
    Values values = currentValues();
    (box == m_showActive ? values.showActive : values.titleOutside) = state;
    setValues(values, false, title);
}

void QVEPaletteEditorWindow::modifyShowActive()
{
    modifyBox(m_showActive, "AnnulerShowActive%1", "Show While Active", "Hide While Active");
}

void QVEPaletteEditorWindow::modifyTitleOutside()
{
    modifyBox(m_titleOutside, "AnnulerTitleOutside%1", "Title Only Outside", "Whole Palette Outside");
}

// May be called repeatedly for the same text, on leaving a field, after a pick and at OK; only the
// first call that finds a difference makes a step.
void QVEPaletteEditorWindow::modifyLocation()
{
    if (!isEdited())
        return;
    // With a committed x of 100.6 the field shows 100. Leaving it at 100 keeps 100.6, while typing
    // 101 commits exactly 101.
    const QPointF typed = typedLocation();
    // Fields show whole numbers: a place that only differs below a unit is no change.
    if (QPointF(whole(m_lastLocation.x()), whole(m_lastLocation.y())) == typed)
        return;
    Values values = currentValues();
    values.location = typed;
    setValues(values, false,
        formatted("AnnulerModifierPositionPalette", "Move Palette to %1, %2",
            {QString::number(whole(typed.x())), QString::number(whole(typed.y()))}));
}

void QVEPaletteEditorWindow::modifyLocationOrigin()
{
    if (!isEdited())
        return;
    const int origin = m_origin->currentData().toInt();
    // activated is also sent when the user chooses the entry already selected; that must not
    // create an empty undo step.
    if (origin == m_lastOrigin)
        return;
    // Read before the box is set back below, since that changes the current text.
    const QString itemTitle = m_origin->currentText();
    // Goes through the top-left corner: the old corner's mapping turns the place into a screen
    // point, and the new corner's mapping measures that point again. The mapping is its own
    // inverse, so one function serves both ways. It starts from the committed place, not from the
    // truncated fields.
    const QPointF absolute = pointOnScreenForPointOnScreen(m_lastLocation, m_lastOrigin);
    Values values = currentValues();
    values.location = pointOnScreenForPointOnScreen(absolute, origin);
    values.locationOrigin = origin;
    // Back to the committed corner first: the setter selects the new one itself.
    selectTag(m_origin, m_lastOrigin);
    setValues(values, false, formatted("AnnulerModifierLocationOrigin", "Measure from %1", {itemTitle}));
}

void QVEPaletteEditorWindow::modifyItemsType()
{
    if (!isEdited())
        return;
    const int type = m_itemsType->currentData().toInt();
    if (type == m_lastItemsType)
        return;
    const QString itemTitle = m_itemsType->currentText();
    // The box goes back to the committed style so that it agrees with m_lastItemsType until
    // setValues() changes both. The title for the undo step was read just before, while the new
    // entry was still selected.
    selectTag(m_itemsType, m_lastItemsType);
    Values values = currentValues();
    values.itemsType = type;
    setValues(values, false, formatted("AnnulerModifierItemsType", "Buttons: %1", {itemTitle}));
}

// The picked point is converted to the current corner, written into the fields and committed as if
// typed. It thus becomes the same kind of undo step, loses its fractions, and makes no step when
// the whole numbers do not change.
void QVEPaletteEditorWindow::locationPicked(QPointF screenPoint)
{
    if (!isEdited())
        return;
    const QPointF location = pointOnScreenForPointOnScreen(screenPoint, m_lastOrigin);
    showLocation(location);
    modifyLocation();
}

void QVEPaletteEditorWindow::pickLocation()
{
    // The disabled button marks a pick in progress, so a second one cannot start before the first
    // has answered.
    if (!isEdited() || !m_pick->isEnabled())
        return;
    // The user points and confirms with Ctrl while every window keeps working; the answer comes
    // later, once.
    m_pick->setEnabled(false);
    // The answer may come after the window is gone. The QPointer turns null then, and the callback
    // leaves without touching it.
    QPointer<QVEPaletteEditorWindow> self(this);
    QVScreenPoint::pickScreenPoint(this, [self](std::optional<QPoint> point) {
        if (!self)
            return;
        // Comes before the test for a cancelled pick, so the button works again after either
        // answer.
        self->m_pick->setEnabled(true);
        if (!point)
            return; // cancelled: the place stays
        const QScreen *screen = QGuiApplication::primaryScreen();
        // The picked point is in desktop coordinates, whereas palette places refer to the main
        // screen. With that screen's corner at 1920, 0, a pick at 2000, 50 becomes 80, 50.
        const QPoint mainTopLeft = screen ? screen->geometry().topLeft() : QPoint();
        self->locationPicked(QPointF(*point - mainTopLeft));
    });
}

// ---- Preview ----

bool QVEPaletteEditorWindow::showPreview()
{
    if (!isEdited())
        return false;
    if (m_items->count() == 0) {
        QVHostServices::current()->runAlertPanel(
            QVEStrings::text("UnablePreviewPalette", "The palette cannot be previewed"),
            QVEStrings::text("NoPaletteItem", "The palette has no item."), QStringLiteral("OK"), {}, {});
        return false;
    }
    QVHostServices::current()->runAlertPanel(QVEStrings::text("ViewPalette", "Palette preview"),
        QVEStrings::text("ClosePaletteContinue", "Close the palette to go on."), QStringLiteral("OK"), {}, {});
    // Editing may have ended while the alert was up, so the state is tested again before the lists
    // are read.
    if (!isEdited())
        return false;
    // Built from the working lists, not from the palette. Rows with neither a shortcut nor an
    // action are left out. The image functions hold their own copy of the shortcut or action
    // pointer and are called while the panel is being built.
    QList<Item> items;
    for (int row = 0; row < m_items->count(); ++row) {
        const auto item = m_items->itemAt(row);
        if (item->shortcut)
            items.append({item->shortcut->nameValue(), [shortcut = item->shortcut](int size) {
                              return shortcut->imageValueWithSize(size);
                          }});
        else if (item->action)
            items.append({item->action->nameValue(), [action = item->action](int size) {
                              return action->imageValueWithSize(size);
                          }});
    }
    // The builder puts the content where the engine shows the palette's; it stays there.
    std::unique_ptr<QDialog> panel(paletteForItems(items, nameField()->text(), typedLocation(), m_lastOrigin,
        m_lastItemsType, m_inWidth->value(), m_imageSize->value(), m_fontSize->value()));
    // The panel has no parent and is deleted when this method returns, so the call has to last
    // until the user closes the preview.
    QVEPalettesManager::runPreviewPanel(panel.get());
    return true;
}

// ---- Items ----

// ---- OK and Cancel ----

void QVEPaletteEditorWindow::closeWindow()
{
    // The window's rectangle comes from closing the frame and is stored after Cancel as well as
    // after OK. m_palette must still be set here, so the callers reset it only afterwards.
    stopObserving();
    const QRectF rect = closeFrame();
    dropListsUndoSteps();
    if (m_palette)
        m_palette->setEditorRect(rect);
}

void QVEPaletteEditorWindow::stopEditing()
{
    Busy busy(this);
    // When endFieldEditing() refuses, the method leaves before anything is closed or written, and
    // the window stays open.
    if (!isEdited() || !m_palette || !endFieldEditing())
        return;
    // A place typed but not yet taken counts.
    modifyLocation();
    // This copy keeps the palette alive after m_palette is reset, up to the final releaseEditor().
    const std::shared_ptr<QVPalette> palette = m_palette;
    // The name, values and lists are all read before closeWindow(), which ends the editing they
    // belong to; the palette is written from these copies afterwards.
    const QString name = nameField()->text();
    const Values values = currentValues();
    const QVariantList items = m_items->references();
    const QVariantList launchers = launchersList()->references();
    const QVariantList contexts = contextsList()->references();
    closeWindow();
    palette->setNameValue(name);
    palette->setShowActive(values.showActive);
    palette->setTitleOutside(values.titleOutside);
    palette->setOutsideTransparency(values.outsideTransparency);
    palette->setLocation(values.location);
    palette->setLocationOrigin(values.locationOrigin);
    palette->setItemsType(values.itemsType);
    palette->setItemsInWidth(values.itemsInWidth);
    palette->setItemsImageSize(values.itemsImageSize);
    palette->setItemsFontSize(values.itemsFontSize);
    palette->setItemsDictArray(items);
    palette->setLaunchersDictArray(launchers);
    palette->setContextsDictArray(contexts);
    // From here on the palette counts as kept: cancelling a later edit no longer deletes it.
    palette->setIsNew(false);
    // The palette's contexts, launchers and items may all have changed, so each store that holds
    // such objects is updated, after the last setter so that they see the final lists.
    QVEContextsManager::sharedManager().updateContexts();
    QVELaunchersManager::sharedManager().updateLaunchers();
    QVEShortcutsManager::sharedManager().updateShortcuts();
    QVEActionsManager::sharedManager().updateActions();
    QVEPalettesManager::sharedManager().updatePalettes();
    // The window lets go of the palette before the palette is told to release its editor; the
    // local pointer carries the last call.
    m_palette.reset();
    palette->releaseEditor();
}

void QVEPaletteEditorWindow::abortEditing()
{
    Busy busy(this);
    if (!isEdited() || !m_palette)
        return;
    // Held locally because m_palette is reset before the palette is asked whether it is new.
    const std::shared_ptr<QVPalette> palette = m_palette;
    closeWindow();
    m_palette.reset();
    // isNew() is still true only if OK was never reached for this palette. The deletion comes
    // after closeWindow(), so the store works on a palette that is no longer being edited.
    if (palette->isNew())
        QVEPalettesManager::sharedManager().delPalettesID({palette->IDValue()}, false, false);
    palette->releaseEditor();
}
