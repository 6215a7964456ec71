#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

/// The date format of the clipboard and typing views: the format field, buttons that put the
/// date's parts into it, and a line showing the current date in the format. A button inserts at
/// the cursor while the field has the focus (replacing its selection), else appends; it makes
/// no step: the field's own editing end, or OK, takes the text.
class QVDateFormatField : public QWidget
{
public:
    /// lookup gives a text of the family's string table (key, English default).
    using Lookup = std::function<QString(const QString &key, const QString &english)>;
    QVDateFormatField(const Lookup &lookup, QWidget *parent);

    QLineEdit *field() const { return m_field; }
    QLabel *example() const { return m_example; }
    /// Puts a part ("%Y") into the field as its button does.
    void insertElement(const QString &element);

private:
    void showExample();

    QLineEdit *m_field;
    QLabel *m_example;
};
