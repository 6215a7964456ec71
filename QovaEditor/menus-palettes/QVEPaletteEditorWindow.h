#pragma once

#include "QVEItemsWindow.h"
#include "QVEPaletteEditor.h"

#include <QPointF>
#include <QString>
#include <memory>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QMimeData;
class QSlider;
class QVEItemsList;
class QVPalette;

/// The editing window of one palette: name, whether it shows while its contexts are active, its
/// title alone while the pointer is outside, its transparency outside, its place (typed, or
/// picked by pointing) measured from a corner of the screen, its button style, buttons per row,
/// image and font sizes, its items (shortcuts and actions), launchers and contexts. The name,
/// the two boxes, the place, the corner and the style are undo steps of the palette's undo
/// manager; the four sliders are not. Nothing reaches the palette before OK. The preview shows
/// the working values where the engine will show the palette.
class QVEPaletteEditorWindow : public QVEItemsWindow, public QVEPaletteEditor
{
    Q_OBJECT
public:
    static std::shared_ptr<QVEPaletteEditorWindow> make();
    ~QVEPaletteEditorWindow() override;

    // ---- QVEPaletteEditor and the frame ----
    void displayWithPalette(const std::shared_ptr<QVPalette> &palette) override;
    void abortEditing() override;
    void stopEditing() override;
    void makeFront() override;
    bool testEditedObject() override
    {
        showPreview();
        return true;
    }

    /// The window's values; the four slider values are carried, not applied.
    struct Values
    {
        QString name;
        bool showActive = false;
        bool titleOutside = false;
        int outsideTransparency = 0;
        QPointF location;
        int locationOrigin = 0;
        int itemsType = 0;
        int itemsInWidth = 1;
        int itemsImageSize = 0;
        int itemsFontSize = 0;
    };
    /// The one undoable setter.
    void setValues(const Values &values, bool isUndo, const QString &undoString);
    Values currentValues() const;
    void modifyShowActive();
    void modifyTitleOutside();
    /// The typed place: an undo step only when it changed.
    void modifyLocation();
    /// The corner chosen in its pop-up: the palette stays where it is, its place is measured
    /// from the new corner.
    void modifyLocationOrigin();
    void modifyItemsType();
    /// The place from a point picked on the screen (y down from the top-left corner).
    void locationPicked(QPointF screenPoint);
    /// The preview: an alert without items, else the palette where the engine shows it, modal
    /// until closed. False when there was nothing to show.
    bool showPreview();

    // ---- Parts, for tests ----
    std::shared_ptr<QVPalette> editedPalette() const { return m_palette; }
    QLineEdit *locationXField() const { return m_x; }
    QLineEdit *locationYField() const { return m_y; }
    QComboBox *originButton() const { return m_origin; }
    QComboBox *itemsTypeButton() const { return m_itemsType; }
    QCheckBox *showActiveCheck() const { return m_showActive; }
    QCheckBox *titleOutsideCheck() const { return m_titleOutside; }
    QSlider *itemsInWidthSlider() const { return m_inWidth; }
    QPushButton *pickButton() const { return m_pick; }
    QPushButton *previewButton() const { return m_previewButton; }

private:
    friend class QVEEditingFrame;
    QVEPaletteEditorWindow();
    QSlider *addSlider(
        QFormLayout *form, const QString &title, const QString &name, int minimum, int maximum, QLabel **readOut);
    void modifyBox(QCheckBox *box, const char *titleKey, const char *onFallback, const char *offFallback);
    QPointF typedLocation() const;
    void showLocation(QPointF location);
    void closeWindow();
    void pickLocation();

    std::shared_ptr<QVPalette> m_palette;
    QCheckBox *m_showActive = nullptr;
    QCheckBox *m_titleOutside = nullptr;
    QSlider *m_transparency = nullptr;
    QLabel *m_transparencyField = nullptr;
    QLineEdit *m_x = nullptr;
    QLineEdit *m_y = nullptr;
    QComboBox *m_origin = nullptr;
    QComboBox *m_itemsType = nullptr;
    QSlider *m_inWidth = nullptr;
    QLabel *m_inWidthField = nullptr;
    QSlider *m_imageSize = nullptr;
    QLabel *m_imageSizeField = nullptr;
    QSlider *m_fontSize = nullptr;
    QLabel *m_fontSizeField = nullptr;
    QPushButton *m_pick = nullptr;
    QPushButton *m_previewButton = nullptr;
    QPointF m_lastLocation;
    int m_lastOrigin = 0;
    int m_lastItemsType = 0;
};
