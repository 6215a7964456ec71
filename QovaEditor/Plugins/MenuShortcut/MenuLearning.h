#pragma once

#include <Accessibility.h>

#include <QObject>

#include <memory>
#include <optional>

/// Watching another application's menus until the user chooses an item in them. No toolkit says
/// that an item was chosen: the item last selected or focused is the choice when its menus close
/// after a Return or a button release; Escape chooses nothing and the watching goes on.
class MenuLearning : public QObject
{
    Q_OBJECT
public:
    /// One level of a menu item's address: its title and its 1-based position among its parent's
    /// children (0 when the title is not found there).
    struct Level
    {
        QString name;
        int index = 0;
    };

    explicit MenuLearning(std::shared_ptr<qova::Accessibility> a11y, QObject *parent = nullptr);
    ~MenuLearning() override;

    /// Watches the application's menus and brings its window to the front. False when it cannot
    /// be watched (it left the bus, or the bus or the desktop's input cannot be watched).
    bool start(const qova::AccessibleApplication &application);
    /// Ends the watching: the listeners are dropped.
    void stop();
    bool isWatching() const { return bool(m_events); }

    /// The address of a menu item from the application's menu bar down to it; positions count
    /// from the bottom with fromBottom. The titles found nowhere in their parents go into
    /// notFound. nullopt when the tree cannot be read up to a menu bar.
    static std::optional<QList<Level>> pathOfItem(
        qova::Accessibility &a11y, const qova::AccessibleRef &item, bool fromBottom, QStringList *notFound = nullptr);
    /// The 1-based position of the first child of parent with that title, from the bottom with
    /// fromBottom; 0 when none has it or the children cannot be read.
    static int indexOfItemWithTitle(
        qova::Accessibility &a11y, const QString &title, const qova::AccessibleRef &parent, bool fromBottom);

Q_SIGNALS:
    /// The user chose this item; the watching has ended.
    void chosen(const qova::AccessibleRef &item);
    /// The application quit; the watching has ended.
    void applicationGone();

private:
    void event(const qova::AccessibleEvent &event);
    bool isChoice(const qova::AccessibleRef &item) const;
    void key(int key, bool pressed);
    void button(int button, bool pressed);

    std::shared_ptr<qova::Accessibility> m_a11y;
    std::unique_ptr<qova::AccessibleEventWatch> m_events;
    std::unique_ptr<qova::RawInputWatch> m_input;
    qova::AccessibleRef m_lastItem;
    // A Return or a button release came since the last press: the next closing is a choice.
    bool m_armed = false;
};
