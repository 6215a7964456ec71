/*
 * Builds a small editor for date formats: a line edit, a grid of buttons made from kElements and
 * an example label. A click goes through insertElement() and a change of the text through the
 * field's textChanged signal; both end in showExample(), which formats the current time with the
 * field's text. The example is worked out only at those moments, so it does not tick with the
 * clock.
 */
#include "QVDateFormatField.h"

#include "QVDateFormat.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct Element
{
    const char *format;
    const char *english;
};
// The order counts: an entry's place gives its string table key ("%Y" is DateElement1, "%y"
// DateElement2) and its place in the grid. An entry put in the middle shifts the keys of those
// after it.
const Element kElements[] = {{"%Y", "Year"}, {"%y", "Year (2 digits)"}, {"%m", "Month"}, {"%B", "Month name"},
    {"%b", "Short month name"}, {"%d", "Day"}, {"%e", "Day (no zero)"}, {"%A", "Weekday"}, {"%a", "Short weekday"},
    {"%j", "Day of the year"}, {"%H", "Hour"}, {"%I", "Hour (12)"}, {"%p", "AM/PM"}, {"%M", "Minute"}, {"%S", "Second"},
    {"%F", "Milliseconds"}, {"%Z", "Time zone"}, {"%z", "Offset"}, {"%x", "Date"}, {"%X", "Time"}};

} // namespace

QVDateFormatField::QVDateFormatField(const Lookup &lookup, QWidget *parent)
    : QWidget(parent)
    , m_field(new QLineEdit(this))
    , m_example(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_field->setAccessibleName(lookup(QStringLiteral("FormatDate"), QStringLiteral("Date format")));
    layout->addWidget(m_field);
    auto *grid = new QGridLayout;
    int index = 0;
    for (const Element &element : kElements) {
        const QString format = QString::fromLatin1(element.format);
        const QString title
            = lookup(QStringLiteral("DateElement%1").arg(index + 1), QString::fromUtf8(element.english));
        auto *button = new QPushButton(title, this);
        button->setAccessibleName(title);
        button->setToolTip(format);
        // The field keeps the focus, so that the part goes where its cursor is.
        button->setFocusPolicy(Qt::NoFocus);
        // The format is captured by copy, because the loop's own string is gone by the time the
        // button is clicked.
        connect(button, &QPushButton::clicked, this, [this, format] { insertElement(format); });
        // Five buttons to a row: index 7 lands in row 1, column 2, both counted from 0.
        grid->addWidget(button, index / 5, index % 5);
        ++index;
    }
    layout->addLayout(grid);
    m_example->setAccessibleName(lookup(QStringLiteral("Exemple"), QStringLiteral("Example")));
    layout->addWidget(m_example);
    connect(m_field, &QLineEdit::textChanged, this, [this] { showExample(); });
    showExample();
}

void QVDateFormatField::insertElement(const QString &element)
{
    if (m_field->hasFocus())
        m_field->insert(element);
    else
        m_field->setText(m_field->text() + element);
    showExample();
}

void QVDateFormatField::showExample()
{
    m_example->setText(QVDateFormat::stringForDateFormat(m_field->text()));
}
