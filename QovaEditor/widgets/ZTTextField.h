#pragma once

#include <QLineEdit>

/// The editor's one-line text field: a click in it ends with its whole text selected when it
/// holds any, so that typing replaces a name at once; in an empty field a click only places the
/// cursor.
class ZTTextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit ZTTextField(QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
