// The editor half of the window family: one view per category. The move and resize views show
// the value panel of the model (two numbers, or two switches for centring) measured from a
// corner; the scroll view takes a unit and a count.
#include "WindowShortcutData.h"

#include <PluginExport.h>
#include <QVEditorAction.h>
#include <QVPaletteGeometry.h>
#include <QVScreenPoint.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

// WindowShortcut hands this category to its base class when it is constructed.
Q_LOGGING_CATEGORY(lcWindowEditor, "qova.plugins.window")

namespace {

// These strings are both the keys read from the stored data and the keys of the edited value map,
// so renaming one loses the values already saved under it. Action is not among the values
// readStoredValues returns.
const QString kAction = QStringLiteral("Action");
const QString kOrigin = QStringLiteral("Origin");
const QString kX = QStringLiteral("XValue");
const QString kY = QStringLiteral("YValue");
const QString kUnit = QStringLiteral("Unit");
const QString kCount = QStringLiteral("Count");
// The number panels accept this much in either direction; the scroll count runs from 0 up to it.
constexpr int kValueLimit = 100000;
// The model whose panel can take its position from a point picked on the screen.
constexpr int kModelPosition = 8;

// The value panels of the move and resize models: what their two numbers are and the undo title
// of a change.
struct Panel
{
    // Has to match the model numbers of WindowShortcutData, since panelOf finds the row by it.
    int model;
    const char *undoKey;
    // Takes x at %1 and y at %2, in that order.
    const char *undoDefault;
    // The two fields' names: each panel's own, as all panels are in the view.
    const char *xLabelKey;
    const char *xLabel;
    const char *yLabelKey;
    const char *yLabel;
};
// A model gets number fields only through a row here; the centring model has check boxes instead,
// which addPanel builds without this table. The strings are read as UTF-8 because the size title
// holds a × sign. A lone % in a title is harmless: with 10 and -5 the percent row gives "Change
// Size Difference to 10 %, -5 %", as QString::arg only replaces a % followed by a number.
constexpr Panel kPanels[] = {
    {8, "AnnulerModifierPosition", "Change Position to %1, %2", "LabelX", "X", "LabelY", "Y"},
    {9, "AnnulerModifierDiffPos", "Change Offset to %1, %2", "LabelOffsetX", "Offset X", "LabelOffsetY", "Offset Y"},
    {10, "AnnulerModifierTaille", "Change Size to %1 × %2", "LabelWidth", "Width", "LabelHeight", "Height"},
    {11, "AnnulerModifierDiffPoint", "Change Size Difference to %1, %2 Points", "LabelWidthChange", "Width change",
        "LabelHeightChange", "Height change"},
    {12, "AnnulerModifierDiffPercent", "Change Size Difference to %1 %, %2 %", "LabelWidthPercent", "Width change (%)",
        "LabelHeightPercent", "Height change (%)"},
    {24, "AnnulerModifierTailleEcran", "Change Screen Size to %1 %, %2 %", "LabelWidthScreen",
        "Width (% of the screen)", "LabelHeightScreen", "Height (% of the screen)"},
};

// Gives a pointer into the constant table, good for the whole run, or null for a model without a
// row.
const Panel *panelOf(int model)
{
    for (const Panel &panel : kPanels) {
        if (panel.model == model)
            return &panel;
    }
    return nullptr;
}

// A spin box's text field answers for it to assistive tools.
void nameInnerField(QSpinBox *field, const QString &name)
{
    // The line edit is a child that Qt creates inside the spin box, so it has to be searched for;
    // if none is found the name is left unset.
    if (auto *edit = field->findChild<QLineEdit *>())
        edit->setAccessibleName(name);
}

// One action under edit, with the view for its category. Handlers never keep a value themselves:
// they pass the user's choice to the base class with an undo title, and valuesShown writes the
// edited values back into the widgets. The signals used (activated, clicked, editingFinished) come
// from the user and not from setting a widget in code, so this round trip does not feed itself.
class WindowShortcut : public QVEditorAction
{
public:
    WindowShortcut()
        : QVEditorAction(lcWindowEditor())
    {
    }

protected:
    // Move and resize models share the same two number keys, so what X and Y mean depends on the
    // model: points for one, percent for another.
    QVariantMap readStoredValues(const QVActionData &data, int model) const override
    {
        switch (WindowShortcutData::categoryOfAction(model)) {
        case WindowShortcutData::Move:
        case WindowShortcutData::Resize:
            return {{kX, int(data.integer(kX))}, {kY, int(data.integer(kY))}, {kOrigin, int(data.integer(kOrigin))}};
        case WindowShortcutData::Scroll:
            return {{kUnit, int(data.integer(kUnit))}, {kCount, int(data.integer(kCount))}};
        default:
            return {};
        }
    }

    // The two numbers handed to nameForAction change meaning with the category: x and y for move
    // and resize, unit and count for scroll, zeros for the rest.
    std::optional<QString> suggestedName(const QVariantMap &values) const override
    {
        const int model = values.value(kAction).toInt();
        // The cast is unchecked. It holds because createInstance of WindowShortcutClass is what
        // makes this action.
        const auto *cls = static_cast<const WindowShortcutClass *>(actionClass().get());
        switch (WindowShortcutData::categoryOfAction(model)) {
        case WindowShortcutData::Move:
        case WindowShortcutData::Resize:
            return cls->nameForAction(model, values.value(kX).toInt(), values.value(kY).toInt());
        case WindowShortcutData::Scroll:
            return cls->nameForAction(model, values.value(kUnit).toInt(), values.value(kCount).toInt());
        default:
            return cls->nameForAction(model, 0, 0);
        }
    }

    QWidget *makeView(QWidget *parent) override
    {
        // The map holds plain pointers into the previous view, so it is emptied before a new one
        // is filled in.
        m_panels.clear();
        auto *view = new QWidget(parent);
        auto *layout = new QVBoxLayout(view);
        auto *form = new QFormLayout;
        layout->addLayout(form);

        m_model = new QComboBox(view);
        m_model->setAccessibleName(text(QStringLiteral("LabelAction"), QStringLiteral("Action")));
        // The list holds only this category's models, so a row's index is not its model number;
        // the number travels as item data and modelChosen reads it from there.
        for (int model : WindowShortcutData::models()) {
            if (WindowShortcutData::categoryOfAction(model) == category())
                m_model->addItem(actionClass()->titleOfModelID(model), model);
        }
        form->addRow(m_model->accessibleName() + u':', m_model);
        // The widgets can outlive the action. Each handler tests this pointer before it touches
        // any member through the captured this.
        const std::weak_ptr<QVAction> weak = weak_from_this();
        QObject::connect(m_model, &QComboBox::activated, m_model, [weak, this](int index) {
            if (weak.lock())
                modelChosen(index);
        });

        const int cat = category();
        if (cat == WindowShortcutData::Move || cat == WindowShortcutData::Resize) {
            m_origin = new QComboBox(view);
            m_origin->setAccessibleName(text(QStringLiteral("LabelOrigin"), QStringLiteral("Measured from")));
            const char *corners[] = {"Top left", "Top right", "Bottom right", "Bottom left"};
            // The corner number is the item data, the stored value and the end of the text key:
            // corner 2 looks up "Origin2" and falls back to "Bottom right". The order of the array
            // therefore must not change.
            for (int corner = 0; corner < 4; ++corner)
                m_origin->addItem(text(QStringLiteral("Origin%1").arg(corner), QLatin1String(corners[corner])), corner);
            form->addRow(m_origin->accessibleName() + u':', m_origin);
            QObject::connect(m_origin, &QComboBox::activated, m_origin, [weak, this](int index) {
                if (weak.lock())
                    originChosen(index);
            });
            m_stack = new QStackedWidget(view);
            // Has to be the first page added, because valuesShown picks it by index 0.
            m_stack->addWidget(new QWidget(m_stack)); // a model without a panel
            for (int model : WindowShortcutData::models()) {
                if (WindowShortcutData::categoryOfAction(model) == cat)
                    addPanel(model, weak);
            }
            layout->addWidget(m_stack);
        } else if (cat == WindowShortcutData::Scroll) {
            auto *unit = new QComboBox(view);
            unit->setAccessibleName(text(QStringLiteral("LabelUnit"), QStringLiteral("Unit")));
            const char *units[] = {"Lines", "Pages", "Points"};
            // As with the corners, the position in the array is the stored unit: 1 is "Pages",
            // under the key "UnitName1".
            for (int u = 0; u < 3; ++u)
                unit->addItem(text(QStringLiteral("UnitName%1").arg(u), QLatin1String(units[u])), u);
            form->addRow(unit->accessibleName() + u':', unit);
            // Unit and count go to the base class's bind calls with their key and undo text, so
            // this class connects no handler to them and valuesShown does not set them.
            bindPopUp(kUnit, unit, QStringLiteral("AnnulerModifierUnite"), QStringLiteral("Change Unit to %1"));
            m_count = new QSpinBox(view);
            m_count->setRange(0, kValueLimit);
            m_count->setAccessibleName(text(QStringLiteral("LabelCount"), QStringLiteral("Count")));
            nameInnerField(m_count, m_count->accessibleName());
            form->addRow(m_count->accessibleName() + u':', m_count);
            bindInteger(kCount, m_count, QStringLiteral("AnnulerModifierNombre"), QStringLiteral("Change Count to %1"));
        }
        layout->addStretch();
        return view;
    }

    void valuesShown(const QStringList &changed) override
    {
        Q_UNUSED(changed);
        // A pointer is null when this category has no such widget or when the view has been
        // destroyed, hence the test before each use.
        if (m_model)
            selectTag(m_model, editedModel());
        if (m_origin) {
            selectTag(m_origin, edited(kOrigin).toInt());
            // Centring is measured from no corner.
            m_origin->setEnabled(editedModel() != WindowShortcutData::kModelCentre);
        }
        if (!m_stack)
            return;
        // Only models for which addPanel made a page are in the map; for the others the blank
        // first page is shown.
        const auto it = m_panels.constFind(editedModel());
        if (it == m_panels.cend()) {
            m_stack->setCurrentIndex(0);
            return;
        }
        m_stack->setCurrentWidget(it->page);
        const int x = edited(kX).toInt();
        const int y = edited(kY).toInt();
        // Boxes and fields are set in pairs, so testing the x one tells which pair the page has.
        if (it->xBox) {
            it->xBox->setChecked(x != 0);
            it->yBox->setChecked(y != 0);
        } else {
            // Setting the value does not raise editingFinished, so valueTyped is not called from
            // here.
            it->xField->setValue(x);
            it->yField->setValue(y);
        }
    }

    // Numbers typed into the panel count even when their field was not left.
    QVariantMap valuesToCommit() const override
    {
        // Starts from the edited values and lays the fields over them. If 250 is typed into X and
        // the cursor is still there, editingFinished has not come and the edited X is still the
        // old one, but the field already says 250. Check boxes need no such step, as each click is
        // passed on at once.
        QVariantMap values = editedValues();
        const auto it = m_panels.constFind(editedModel());
        if (it != m_panels.cend() && it->xField) {
            values.insert(kX, it->xField->value());
            values.insert(kY, it->yField->value());
        }
        if (m_count)
            values.insert(kCount, m_count->value());
        return values;
    }

private:
    // The controls of one model's page: either the two fields or the two boxes are set, and the
    // other pair stays null. The page owns them, so the pointers are good only as long as the
    // view.
    struct PanelWidgets
    {
        QWidget *page = nullptr;
        QSpinBox *xField = nullptr;
        QSpinBox *yField = nullptr;
        QCheckBox *xBox = nullptr;
        QCheckBox *yBox = nullptr;
    };

    // Builds the page for one model and records it under the model's number. A model that is
    // neither the centring one nor in kPanels gets no entry.
    void addPanel(int model, const std::weak_ptr<QVAction> &weak)
    {
        auto *page = new QWidget(m_stack);
        auto *form = new QFormLayout(page);
        PanelWidgets widgets;
        widgets.page = page;
        if (model == WindowShortcutData::kModelCentre) {
            widgets.xBox
                = new QCheckBox(text(QStringLiteral("LabelCentreH"), QStringLiteral("Center horizontally")), page);
            widgets.yBox
                = new QCheckBox(text(QStringLiteral("LabelCentreV"), QStringLiteral("Center vertically")), page);
            for (QCheckBox *box : {widgets.xBox, widgets.yBox}) {
                box->setAccessibleName(box->text());
                form->addRow(box);
                const bool isX = box == widgets.xBox;
                // clicked comes after the box has already changed, which is why the state is
                // turned back. Unlike toggled, it is not raised by setChecked, so neither this
                // reset nor valuesShown leads back to centreChosen.
                QObject::connect(box, &QCheckBox::clicked, box, [weak, this, box, isX](bool on) {
                    if (!weak.lock())
                        return;
                    // The setter ticks it: the box goes back until then.
                    box->setChecked(!on);
                    centreChosen(isX, on);
                });
            }
        } else if (const Panel *panel = panelOf(model)) {
            widgets.xField = new QSpinBox(page);
            widgets.yField = new QSpinBox(page);
            const QString xLabel = text(QLatin1String(panel->xLabelKey), QString::fromUtf8(panel->xLabel));
            const QString yLabel = text(QLatin1String(panel->yLabelKey), QString::fromUtf8(panel->yLabel));
            for (auto [field, label] : {std::pair {widgets.xField, xLabel}, std::pair {widgets.yField, yLabel}}) {
                field->setRange(-kValueLimit, kValueLimit);
                field->setAccessibleName(label);
                nameInnerField(field, label);
                form->addRow(label + u':', field);
                const bool isX = field == widgets.xField;
                // Comes on Enter or when the field loses the focus, not at each digit, so typing
                // 120 makes one change and not three. It also comes when nothing was altered;
                // valueTyped drops that case.
                QObject::connect(field, &QSpinBox::editingFinished, field, [weak, this, field, isX] {
                    if (weak.lock())
                        valueTyped(isX, field->value());
                });
            }
            // Kept in a member so that pickPosition can disable the button while the user is
            // pointing.
            if (model == kModelPosition) {
                m_pick
                    = new QPushButton(text(QStringLiteral("DefinirPosition"), QStringLiteral("Pick on Screen")), page);
                m_pick->setAccessibleName(
                    text(QStringLiteral("LabelPickPosition"), QStringLiteral("Pick the position on the screen")));
                m_pick->setToolTip(text(QStringLiteral("DefinirPositionHint"),
                    QStringLiteral("Point at the place and press Ctrl; Escape cancels.")));
                form->addRow(QString(), m_pick);
                QObject::connect(m_pick, &QPushButton::clicked, m_pick, [weak, this] {
                    if (weak.lock())
                        pickPosition();
                });
            }
        } else {
            return;
        }
        // The page and its map entry go in together: valuesShown takes an entry as proof that the
        // stack has the page.
        m_stack->addWidget(page);
        m_panels.insert(model, widgets);
    }

    void modelChosen(int index)
    {
        const int model = m_model->itemData(index).toInt();
        // activated also comes when the current item is chosen again, and without this test that
        // would record a change that alters nothing.
        if (!isEdited() || model == editedModel())
            return;
        QVariantMap changes {{kAction, model}};
        // A new kind of move or size starts from nothing, from the same corner.
        const int cat = WindowShortcutData::categoryOfAction(model);
        // The same two keys serve the different models, so a size of 300 by 200 kept while going
        // to the percent model would read as 300 % by 200 %. For a scroll model the unit and the
        // count stay.
        if (cat == WindowShortcutData::Move || cat == WindowShortcutData::Resize) {
            changes.insert(kX, 0);
            changes.insert(kY, 0);
        }
        // The model and the two zeros go in as one change under one undo title.
        modifyValues(changes,
            undoTitle(QStringLiteral("AnnulerModifierAction"), QStringLiteral("Change Action to %1"),
                m_model->itemText(index)));
    }

    void originChosen(int index)
    {
        const int corner = m_origin->itemData(index).toInt();
        // Only the corner is replaced and the numbers are not converted: 20, 30 from the top left
        // becomes 20, 30 from the bottom right, which is another place.
        if (!isEdited() || corner == edited(kOrigin).toInt())
            return;
        // The name tells no corner: the proposed one stays.
        setValues({{kOrigin, corner}}, possibleNameValue().value_or(nameValue()), false,
            undoTitle(QStringLiteral("AnnulerModifierOrigine"), QStringLiteral("Change Origin to %1"),
                m_origin->itemText(index)));
    }

    void valueTyped(bool isX, int value)
    {
        if (!isEdited() || value == edited(isX ? kX : kY).toInt())
            return;
        // The title names both numbers although only one is written: typing 40 into Y while X is
        // 15 gives "Change Position to 15, 40".
        const int x = isX ? value : edited(kX).toInt();
        const int y = isX ? edited(kY).toInt() : value;
        const Panel *panel = panelOf(editedModel());
        const QString title = panel
            ? text(QLatin1String(panel->undoKey), QString::fromUtf8(panel->undoDefault)).arg(x).arg(y)
            : QString();
        modify(isX ? kX : kY, value, title);
    }

    // The user points on the screen and confirms with Ctrl while the editor keeps answering; the
    // point is measured from the chosen corner of the main screen, in whole points.
    void pickPosition()
    {
        if (!isEdited() || !m_pick)
            return;
        // Stops a second pick from being started while one is pending. The callback enables the
        // button again, with or without a point.
        m_pick->setEnabled(false);
        const std::weak_ptr<QVAction> weak = weak_from_this();
        // The answer comes later, when the action or the view may be gone; the weak pointer covers
        // the first and the QPointer m_pick the second.
        QVScreenPoint::pickScreenPoint(m_pick->window(), [weak, this](std::optional<QPoint> point) {
            if (!weak.lock())
                return;
            if (m_pick)
                m_pick->setEnabled(true);
            // An empty result leaves the values as they were.
            if (point)
                positionPicked(*point);
        });
    }

    void positionPicked(QPoint point)
    {
        // The view may have closed, or another model been chosen, while the user pointed.
        if (!isEdited() || editedModel() != kModelPosition)
            return;
        const QScreen *screen = QGuiApplication::primaryScreen();
        const QRect main = screen ? screen->geometry() : QRect();
        // The main screen need not start at 0, 0, so its own origin is taken off first: with the
        // screen at 1920, 0 a pick at 2000, 50 becomes 80, 50. Only then is the point turned into
        // a distance from the chosen corner.
        const QPointF fromCorner = QVPaletteGeometry::pointOnScreenForPointOnScreen(
            QPointF(point - main.topLeft()), edited(kOrigin).toInt(), QSizeF(main.size()));
        // The conversion cuts toward zero: 12.7 becomes 12 and -3.5 becomes -3.
        const int x = int(fromCorner.x());
        const int y = int(fromCorner.y());
        // Not tested for null: this relies on kPanels keeping its row for kModelPosition.
        const Panel *panel = panelOf(kModelPosition);
        modifyValues({{kX, x}, {kY, y}},
            text(QLatin1String(panel->undoKey), QString::fromUtf8(panel->undoDefault)).arg(x).arg(y));
    }

    void centreChosen(bool isX, bool on)
    {
        const int value = on ? 1 : 0;
        // Indexed by isX and then by value, so the vertical pair comes first. Ticking the
        // horizontal box gives [1][1], "Center Horizontally", under the key
        // "AnnulerModifierCentrerH1".
        const char *english[2][2] = {
            {"Do Not Center Vertically", "Center Vertically"}, {"Do Not Center Horizontally", "Center Horizontally"}};
        modify(isX ? kX : kY, value,
            text(QStringLiteral("AnnulerModifierCentrer%1%2").arg(isX ? u'H' : u'V').arg(value),
                QLatin1String(english[isX][value])));
    }

    // The view owns these widgets; QPointer turns null by itself when they are destroyed with it.
    QPointer<QComboBox> m_model;
    QPointer<QComboBox> m_origin;
    QPointer<QStackedWidget> m_stack;
    QPointer<QSpinBox> m_count;
    QPointer<QPushButton> m_pick;
    // Keyed by model number, not by page index.
    QHash<int, PanelWidgets> m_panels;
};

} // namespace

// Defined here because WindowShortcut is local to this file. The action has to be owned by a
// shared_ptr from the start: otherwise weak_from_this gives an empty pointer and the handlers of
// the view do nothing.
std::shared_ptr<QVAction> WindowShortcutClass::createInstance() const
{
    return std::make_shared<WindowShortcut>();
}

// The result of registerClass is passed on as the plug-in's own.
QOVA_REGISTER_PLUGIN(WindowShortcut, registry, bundle)
{
    return registry.registerClass(std::make_shared<WindowShortcutClass>());
}
