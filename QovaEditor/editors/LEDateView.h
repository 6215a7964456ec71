#pragma once

#include <QList>
#include <QVariantMap>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace qova {
class UndoManager;
}

/// The launcher editor's view of a date launcher: the time of day, every day, on chosen weekdays
/// or on chosen days of the month, and what the engine does with a date that passed while it
/// was not running. Time, type and that choice are undoable; the day boxes keep their states.
class LEDateView : public QWidget
{
    Q_OBJECT

public:
    explicit LEDateView(QWidget *parent = nullptr);
    ~LEDateView() override;

    void setUndoManager(qova::UndoManager *undoManager) { m_undo = undoManager; }
    void displayWithParams(const QVariantMap &params);
    /// False (after telling the user) when the time field holds no time.
    bool validate();
    void writeParams(QVariantMap &params) const;

    void setDateTime(const QString &time, int dateType, int exceedType, bool isUndo, const QString &undoString);

    QLineEdit *timeField() const { return m_timeField; }
    QRadioButton *typeOption(int type) const { return m_typeOptions.value(type); }
    /// Weekday 0 (Sunday) to 6; day of the month 1 to 31.
    QCheckBox *weekdayCheck(int weekday) const { return m_weekdays.value(weekday); }
    QCheckBox *monthDayCheck(int day) const { return m_monthDays.value(day - 1); }
    QComboBox *exceedButton() const { return m_exceed; }

private:
    void modifyDateTime();
    void modifyDateType(int type);
    void modifyExceedType();
    void showControlsForDateType();
    void selectExceed(int code);

    qova::UndoManager *m_undo = nullptr;
    QLineEdit *m_timeField;
    QList<QRadioButton *> m_typeOptions;
    QGroupBox *m_weekdaysBox;
    QGroupBox *m_monthDaysBox;
    QList<QCheckBox *> m_weekdays;
    QList<QCheckBox *> m_monthDays;
    QComboBox *m_exceed;
    QString m_lastTime;
    int m_lastType = 0;
    int m_lastExceed = 1;
    bool m_isEdited = false;
};
