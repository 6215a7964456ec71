#pragma once

#include <QApplication>

/// The editor's application object: an exception that reaches the event loop is shown to the
/// user (the controller's alert and mail offer) and the editor goes on.
class QVEApplication : public QApplication
{
    Q_OBJECT

public:
    QVEApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
