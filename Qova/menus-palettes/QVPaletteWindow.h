#pragma once

#include <QVPaletteButton.h>
#include <QVPaletteGeometry.h>

#include <QWidget>

#include <functional>

/// The floating window of a palette: its own title strip (name and close box) above the area of
/// buttons. It stays above other windows, is a utility window, and never takes the focus: not
/// on showing, not on a click. It reports the pointer entering and leaving (title strip
/// included) and the close box.
class QVPaletteWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTitleHeight = QVPaletteGeometry::kTitleStripHeight;

    QVPaletteWindow(const QString &title, QSize contentSize);

    QWidget *contentArea() const { return m_content; }
    int contentHeight() const { return m_contentHeight; }
    /// Collapsed: only the title strip and one more pixel show.
    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return m_collapsed; }
    int collapsedHeight() const { return kTitleHeight + 1; }
    int expandedHeight() const { return kTitleHeight + m_contentHeight; }

Q_SIGNALS:
    void pointerEntered();
    void pointerExited();
    void closeClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QRect closeBox() const;

    QString m_title;
    QWidget *m_content;
    int m_contentHeight;
    bool m_collapsed = false;
    bool m_pressedClose = false;
    QPoint m_dragOffset;
    bool m_dragging = false;
};
