// A Qt application that publishes its tree on the accessibility bus, for the tests of the
// interface and menu-item families: one window with a button, a disabled button, a check box,
// two radio buttons, a slider, a text field and a list with a check box in a row, under a menu bar
// with nested menus.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("qova-a11y-fixture"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Qova Fixture"));
    QMenu *file = window.menuBar()->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("New"));
    file->addAction(QStringLiteral("Open"));
    QMenu *recent = file->addMenu(QStringLiteral("Recent"));
    recent->addAction(QStringLiteral("First"));
    recent->addAction(QStringLiteral("Second"));
    recent->addAction(QStringLiteral("Third"));
    QMenu *older = file->addMenu(QStringLiteral("Older"));
    older->addAction(QStringLiteral("Fourth"));
    older->addAction(QStringLiteral("Fifth"));
    file->addSeparator();
    file->addAction(QStringLiteral("Close"));
    QMenu *edit = window.menuBar()->addMenu(QStringLiteral("Edit"));
    edit->addAction(QStringLiteral("Copy"));
    edit->addAction(QStringLiteral("Paste"));

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(new QPushButton(QStringLiteral("Press")));
    auto *off = new QPushButton(QStringLiteral("Off"));
    off->setEnabled(false);
    layout->addWidget(off);
    auto *tick = new QCheckBox(QStringLiteral("Tick"));
    tick->setChecked(true);
    layout->addWidget(tick);
    layout->addWidget(new QRadioButton(QStringLiteral("One")));
    auto *two = new QRadioButton(QStringLiteral("Two"));
    two->setChecked(true);
    layout->addWidget(two);
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 200);
    slider->setValue(75);
    layout->addWidget(slider);
    layout->addWidget(new QLineEdit(QStringLiteral("typed text")));
    auto *list = new QListWidget;
    auto *item = new QListWidgetItem(QStringLiteral("row"), list);
    list->setItemWidget(item, new QCheckBox(QStringLiteral("In a row")));
    layout->addWidget(list);
    window.setCentralWidget(central);
    window.resize(360, 420);
    window.move(40, 40);
    window.show();
    return app.exec();
}
