#pragma once

#include <QVActionClass.h>

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>

/// One step of a mouse action, as stored in "Movements".
struct MouseStep
{
    enum Type {
        Click = 0,
        RightClick = 1,
        DoubleClick = 2,
        MoveTo = 3,
        SaveLocation = 4,
        RestoreLocation = 5,
        DragTo = 6,
        WheelUp = 7,
        MoveBy = 8,
        WheelDown = 9,
        PressLeft = 10,
        ReleaseLeft = 11,
        PressRight = 12,
        ReleaseRight = 13,
        DragBy = 14,
    };

    /// "Type"; a step without one is a click.
    int type = Click;
    /// "XValue" and "YValue": the target point, or the offset of a relative step.
    int x = 0;
    int y = 0;
    /// "Origin": the corner the point is measured from.
    int origin = 0;
    /// "Wheel": lines to turn.
    int wheel = 0;
    /// "Pause": seconds after the step; 0 or less means the default.
    float pause = 0.0f;
    /// The step as stored, for the log.
    QVariantMap stored;
};

/// The parameters of a mouse action ("actiondata"), shared by both halves of the family. The
/// model names the area the steps' points are measured on: 1 the main screen, 2 the front
/// application's main window, 3 its focused window. "Movements" is the list of steps.
struct MouseShortcutData
{
    static constexpr int kFamily = 1006;
    static constexpr int kModelScreen = 1;
    static constexpr int kModelMainWindow = 2;
    static constexpr int kModelFocusedWindow = 3;
    /// The pause after a step that gives none.
    static constexpr double kDefaultPause = 0.05;

    int action = 0;
    QList<MouseStep> movements;

    /// Reads the model and, for models 1 to 3, the steps; a missing list reads as none. Wrong
    /// types read as empty values and a step that is not a dictionary is left out, each listed
    /// in problems.
    static MouseShortcutData fromActionData(const QVariantMap &data, QStringList *problems = nullptr);
    /// 1 for models 1 to 3, else 0.
    static int categoryOfAction(int model);
    /// The action data of a new action of the model: the model and no steps.
    static QVariantMap dataForAction(int model);

    /// A point given from a corner of the screen (0 top-left, 1 top-right, 2 bottom-right,
    /// 3 bottom-left; any other code leaves it as it is) in screen coordinates. Its own inverse.
    static QPointF pointOnScreenForPointOnScreen(const QPointF &point, int origin, const QSizeF &screen)
    {
        QPointF p = point;
        if (origin == 1 || origin == 2)
            p.setX(screen.width() - p.x());
        if (origin == 2 || origin == 3)
            p.setY(screen.height() - p.y());
        return p;
    }
    /// A point measured inward from a corner of a window's rectangle in screen coordinates (any
    /// code other than 0, 1 and 3 counts as bottom-right); (-1, -1) for a rectangle of width 0,
    /// the mark of a window whose rectangle could not be read.
    static QPointF pointOnScreenForPointOnWindow(const QPointF &point, const QRectF &window, int origin)
    {
        if (window.width() == 0)
            return QPointF(-1, -1);
        const bool left = origin == 0 || origin == 3;
        const bool top = origin == 0 || origin == 1;
        return QPointF(left ? window.x() + point.x() : window.x() + window.width() - point.x(),
            top ? window.y() + point.y() : window.y() + window.height() - point.y());
    }
    /// The inverse: a screen point measured from the window's corner.
    static QPointF pointOnWindowForPointOnScreen(const QRectF &window, const QPointF &point, int origin)
    {
        if (window.width() == 0)
            return QPointF(-1, -1);
        const bool left = origin == 0 || origin == 3;
        const bool top = origin == 0 || origin == 1;
        return QPointF(left ? point.x() - window.x() : window.x() + window.width() - point.x(),
            top ? point.y() - window.y() : window.y() + window.height() - point.y());
    }
    /// The rectangle of a window that cannot be read.
    static QRectF failureRect() { return QRectF(-1, -1, 0, 0); }
};

/// The class operations of the mouse family, the same in both halves. Each half supplies
/// createInstance() with its own MouseShortcut.
class MouseShortcutClass : public QVActionClass
{
public:
    MouseShortcutClass();

    std::shared_ptr<QVAction> createInstance() const override;
    int familyID() const override { return MouseShortcutData::kFamily; }
    QList<int> modelsID() const override { return {1, 2, 3}; }
    int categoryOfAction(int model) const override { return MouseShortcutData::categoryOfAction(model); }
    QString nameOfImageForModelID(int model) const override;
    QVariantMap newDataForAction(int model) const override;
};
