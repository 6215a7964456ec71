#pragma once

#include <QDialog>
#include <QVariantMap>
#include <functional>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace qova {
class UndoManager;
}

/// The repeat setting of a run-parameters dictionary as the panels hold it: a type (-1 until
/// stopped, 0 once, 1 counted, or a stored value the panels do not name) and a count.
struct QVERepeat
{
    int type = 0;
    int count = 1;

    friend bool operator==(const QVERepeat &, const QVERepeat &) = default;

    /// From a stored "runrepeatnum": n >= 2 is (1, n), 0 is (0, 1), -1 is (-1, 0), and 1 or any
    /// other negative s is (s, 0).
    static QVERepeat ofStored(qint64 stored);
    /// A new count: above 1 makes the type counted, exactly 1 makes it once, others leave it.
    QVERepeat withCount(int newCount) const;
    /// The "runrepeatnum" stored at OK: the count field's value when counted, else the type.
    int stored(int countField) const;
    bool infinite() const { return type == -1; }
};

/// Runs the panels' modal loops. The program's runner shows the dialog application-modal and
/// returns its result; tests install one that works the panel's controls instead.
namespace QVEModalPanel {
using Runner = std::function<int(QDialog *dialog)>;
/// Null goes back to the dialog's own modal loop.
void setRunner(Runner runner);
int run(QDialog *dialog);
} // namespace QVEModalPanel

/// The panel that edits one run-parameters dictionary (repeat and pause), for the shortcut's
/// own run parameters and the defaults of new shortcuts. One instance for the process; each
/// editing has an undo history of its own, emptied when it opens.
class QVERunParamsEditor : public QDialog
{
    Q_OBJECT
public:
    static QVERunParamsEditor &sharedEditor();

    /// The dictionary with "runrepeatnum" and "runrepeatpause" replaced (other keys kept); nullopt
    /// when cancelled. The given dictionary is never changed.
    std::optional<QVariantMap> editRunParameters(const QVariantMap &params, const QString &title);

    qova::UndoManager *undoManager() const { return m_undoManager; }
    bool isEdited() const { return m_isEdited; }
    QVERepeat repeat() const { return {m_repeatType, m_repeatTimes}; }
    double pause() const { return m_pause; }

    // Controls, for the panel's own signals and for tests.
    QRadioButton *timesOption() const { return m_timesOption; }
    QRadioButton *infiniteOption() const { return m_infiniteOption; }
    QLineEdit *timesField() const { return m_timesField; }
    QLabel *timesLabel() const { return m_timesLabel; }
    QLineEdit *pauseField() const { return m_pauseField; }
    QLabel *titleField() const { return m_titleField; }

    /// The OK and Cancel buttons: OK keeps the panel open with an alert while a field holds
    /// text it cannot take.
    void stopPanel();
    void abortPanel();

    void modifyRepeatType(int tag, const QString &title);
    void modifyTimes();
    void modifyPause();
    /// The one undoable setter of the repeat and the pause.
    void setRepeat(int type, int times, double pause, bool isUndo, const QString &undoString);

protected:
    explicit QVERunParamsEditor(QWidget *parent = nullptr);
    /// Fills the repeat and pause controls from a run-parameters dictionary.
    void openRunParams(const QVariantMap &params, const QString &title);
    /// The run-parameters dictionary as the panel holds it, over the given one.
    QVariantMap runParamsResult(const QVariantMap &params) const;
    /// Runs the modal loop: true for OK.
    bool runPanel();
    /// Puts the typed values through the setters; false when a field cannot take its text.
    virtual bool commitFields();
    void showControlsForRepeatType();
    /// The grid the result panel adds its rows to.
    class QGridLayout *grid() const { return m_grid; }

    qova::UndoManager *m_undoManager = nullptr;
    bool m_isEdited = false;

private:
    void showRepeatType();

    QLabel *m_titleField = nullptr;
    QRadioButton *m_timesOption = nullptr;
    QRadioButton *m_infiniteOption = nullptr;
    QLabel *m_timesLabel = nullptr;
    QLineEdit *m_timesField = nullptr;
    QLineEdit *m_pauseField = nullptr;
    QGridLayout *m_grid = nullptr;
    int m_repeatType = 0;
    int m_repeatTimes = 1;
    double m_pause = 0;
};

/// The panel that edits an action reference's run and result parameters together, for a row of
/// a shortcut's actions and the defaults of new action references.
class QVERunResultParamsEditor : public QVERunParamsEditor
{
    Q_OBJECT
public:
    static QVERunResultParamsEditor &sharedEditor();

    /// {"runparams", "resultparams"} in, the same two keys out with the edited keys replaced;
    /// nullopt when cancelled.
    std::optional<QVariantMap> editRunResultParameters(const QVariantMap &params, const QString &title);

    QComboBox *successButton() const { return m_successButton; }
    QComboBox *failingButton() const { return m_failingButton; }
    QLineEdit *delayField() const { return m_delayField; }
    int successType() const { return m_successType; }
    int failingType() const { return m_failingType; }
    double delay() const { return m_delay; }

    void modifySuccessType();
    void modifyFailingType();
    void modifyDelay();
    /// The one undoable setter of the three result values (the repeat has its own).
    void setResult(int success, int failing, double delay, bool isUndo, const QString &undoString);

protected:
    bool commitFields() override;

private:
    QVERunResultParamsEditor();
    static void selectTag(QComboBox *button, int tag);

    QComboBox *m_successButton = nullptr;
    QComboBox *m_failingButton = nullptr;
    QLineEdit *m_delayField = nullptr;
    int m_successType = 0;
    int m_failingType = 0;
    double m_delay = 0;
};
