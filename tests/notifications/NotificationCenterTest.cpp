// The local notification centre: delivery order, removal (also from inside callbacks and from
// other threads) and concurrent use.
#include "NotificationCenter.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

using qova::NotificationCenter;
using qova::ObserverToken;
using namespace std::chrono_literals;

namespace {

// Checks the in-process centre, whose post runs the callbacks before it returns, so the tests
// compare the recorded calls right after it without an event loop. The first tests stay on one
// thread and cover order, removal by token or owner, changes made inside a callback, and
// exceptions. The later ones use real threads to check that a removal waits for a running call,
// yet that two callbacks removing each other still finish. The number stored here under "n" lets a
// callback tell one post from another.
QVariantMap info(int n)
{
    return {{QStringLiteral("n"), n}};
}

} // namespace

TEST(NotificationCenter, DeliversInRegistrationOrderToObserversOfTheName)
{
    NotificationCenter center;
    QStringList calls;
    const auto record = [&](const QString &tag) {
        // The tag is captured by value because the parameter of record is gone when the callback
        // runs; calls outlives the posts and is captured by reference.
        return [&calls, tag](const QString &name, const QVariantMap &userInfo) {
            calls << tag + QLatin1Char(':') + name + QLatin1Char(':') + userInfo.value(QStringLiteral("n")).toString();
        };
    };
    center.addObserver(QStringLiteral("N"), record(QStringLiteral("a")));
    center.addObserver(QStringLiteral("M"), record(QStringLiteral("other")));
    center.addObserver(QStringLiteral("N"), record(QStringLiteral("b")));
    center.addObserver(QStringLiteral("N"), record(QStringLiteral("c")));

    center.post(QStringLiteral("N"), info(1));
    center.post(QStringLiteral("nobody listens"), info(2));
    EXPECT_EQ(calls, QStringList({"a:N:1", "b:N:1", "c:N:1"}));

    // An empty callback is refused with an invalid token, and the count stays at a, b and c;
    // "other" belongs to M.
    EXPECT_FALSE(center.addObserver(QStringLiteral("N"), {}).isValid());
    EXPECT_EQ(center.observerCount(QStringLiteral("N")), 3);
}

TEST(NotificationCenter, RemovalByTokenAndByOwner)
{
    NotificationCenter center;
    QStringList calls;
    // The owners serve only as distinct addresses to remove by.
    int ownerA = 0, ownerB = 0;
    const auto record = [&](const QString &tag) {
        return [&calls, tag](const QString &, const QVariantMap &) {
            calls << tag;
        };
    };
    center.addObserver(QStringLiteral("N"), record(QStringLiteral("a1")), &ownerA);
    const ObserverToken b1 = center.addObserver(QStringLiteral("N"), record(QStringLiteral("b1")), &ownerB);
    center.addObserver(QStringLiteral("M"), record(QStringLiteral("a2")), &ownerA);
    center.addObserver(QStringLiteral("N"), record(QStringLiteral("free")));
    center.addObserver(QStringLiteral("N"), record(QStringLiteral("b2")), &ownerB);

    center.removeObserver(b1);
    center.removeObserver(b1); // a second time: nothing
    center.removeObserver(ObserverToken());
    center.removeObserver(static_cast<const void *>(nullptr)); // must not take the owner-less ones
    center.post(QStringLiteral("N"));
    center.post(QStringLiteral("M"));
    // N had a1, b1, free and b2 in that order; only b1 is gone. The last entry comes from the post
    // to M.
    EXPECT_EQ(calls, QStringList({"a1", "free", "b2", "a2"}));

    calls.clear();
    // Removal by owner spans names: it takes a1 from N and a2 from M with one call.
    center.removeObserver(&ownerA);
    center.post(QStringLiteral("N"));
    center.post(QStringLiteral("M"));
    EXPECT_EQ(calls, QStringList({"free", "b2"}));
    EXPECT_EQ(center.observerCount(QStringLiteral("M")), 0);
}

TEST(NotificationCenter, CallbacksMayChangeObserversAndPostWhileDelivering)
{
    NotificationCenter center;
    QStringList calls;
    // Declared before the callbacks, which capture them by reference and read them only during a
    // post, when the registrations below have filled them in.
    ObserverToken self, later, added;
    center.addObserver(QStringLiteral("N"), [&](const QString &, const QVariantMap &userInfo) {
        calls << QStringLiteral("first");
        // Only the post with n = 1 makes changes. The second post, with n = 2, just records, or it
        // would register another observer and post again.
        if (userInfo.value(QStringLiteral("n")).toInt() != 1)
            return;
        center.removeObserver(later); // registered after us: must not be called in this post
        // Registered in the middle of a delivery, so it is not called in this post, only from the
        // next one on.
        added = center.addObserver(
            QStringLiteral("N"), [&](const QString &, const QVariantMap &) { calls << QStringLiteral("added"); });
        // The nested post completes before this callback returns, which puts "nested7" between
        // "first" and "self".
        center.post(QStringLiteral("Nested"), info(7));
    });
    self = center.addObserver(QStringLiteral("N"), [&](const QString &, const QVariantMap &) {
        calls << QStringLiteral("self");
        // Removes the very call that is running; waiting for that call to end here would never
        // finish.
        center.removeObserver(self);
    });
    later = center.addObserver(
        QStringLiteral("N"), [&](const QString &, const QVariantMap &) { calls << QStringLiteral("later"); });
    center.addObserver(QStringLiteral("Nested"), [&](const QString &, const QVariantMap &userInfo) {
        calls << QStringLiteral("nested") + userInfo.value(QStringLiteral("n")).toString();
    });

    center.post(QStringLiteral("N"), info(1));
    EXPECT_EQ(calls, QStringList({"first", "nested7", "self"}));
    calls.clear();
    center.post(QStringLiteral("N"), info(2));
    // "self" and "later" are gone, and the observer added during the first post is now called.
    EXPECT_EQ(calls, QStringList({"first", "added"}));
}

TEST(NotificationCenter, ThrowingCallbackLeavesTheCentreUsable)
{
    NotificationCenter center;
    const ObserverToken token = center.addObserver(
        QStringLiteral("N"), [](const QString &, const QVariantMap &) { throw std::runtime_error("observer failed"); });
    // The exception passes through post to the poster.
    EXPECT_THROW(center.post(QStringLiteral("N")), std::runtime_error);
    // The failed call must be counted as finished, or this removal would wait forever.
    center.removeObserver(token);
    EXPECT_EQ(center.observerCount(QStringLiteral("N")), 0);
}

TEST(NotificationCenter, RemovalWaitsForACallRunningOnAnotherThread)
{
    NotificationCenter center;
    std::atomic<bool> entered = false, finished = false;
    const ObserverToken token = center.addObserver(QStringLiteral("N"), [&](const QString &, const QVariantMap &) {
        entered = true;
        // Keeps the call running long enough that a removal which did not wait would return while
        // finished is still false.
        std::this_thread::sleep_for(200ms);
        finished = true;
    });
    std::thread poster([&] { center.post(QStringLiteral("N")); });
    // Removal must start while the callback is running; removing earlier could mean that it is
    // never called.
    while (!entered)
        std::this_thread::yield();
    center.removeObserver(token);
    // What the callback uses may be freed now: it must be done.
    EXPECT_TRUE(finished);
    poster.join();
}

TEST(NotificationCenter, CallbacksOnTwoThreadsRemovingEachOtherDoNotDeadlock)
{
    NotificationCenter center;
    std::atomic<int> inside = 0;
    ObserverToken x, y;
    // Holds each callback until both have entered, so each removal is made while the other
    // callback is still active.
    const auto rendezvous = [&] {
        ++inside;
        while (inside < 2)
            std::this_thread::yield();
    };
    x = center.addObserver(QStringLiteral("X"), [&](const QString &, const QVariantMap &) {
        rendezvous();
        // If both removals waited for the other callback to end, neither could return.
        center.removeObserver(y);
    });
    y = center.addObserver(QStringLiteral("Y"), [&](const QString &, const QVariantMap &) {
        rendezvous();
        center.removeObserver(x);
    });
    std::thread t1([&] { center.post(QStringLiteral("X")); });
    std::thread t2([&] { center.post(QStringLiteral("Y")); });
    // A deadlock would show as a test that hangs here, not as a failed expectation.
    t1.join();
    t2.join();
    EXPECT_EQ(center.observerCount(QStringLiteral("X")) + center.observerCount(QStringLiteral("Y")), 0);
}

// Posters on several threads while others keep adding and removing observers of the same names:
// the stable observer gets every post, and no removed observer is ever started after its
// removal returned.
TEST(NotificationCenter, ConcurrentPostsAddsAndRemovals)
{
    NotificationCenter center;
    constexpr int kPosters = 4, kChurners = 3, kPostsEach = 3000;
    std::atomic<int> stableCalls = 0;
    std::atomic<int> lateCalls = 0;
    center.addObserver(QStringLiteral("Stable"), [&](const QString &, const QVariantMap &userInfo) {
        if (userInfo.value(QStringLiteral("n")).toInt() >= 0)
            ++stableCalls;
    });

    std::atomic<bool> stop = false;
    std::vector<std::thread> threads;
    for (int c = 0; c < kChurners; ++c) {
        threads.emplace_back([&, c] {
            // One owner per thread, so removing by owner leaves the observers of the other
            // churners alone.
            int owner = 0;
            while (!stop) {
                // Each round has its own flag, shared with the callbacks through a copied pointer,
                // so it stays valid for a call that outlasts the round.
                auto removed = std::make_shared<std::atomic<bool>>(false);
                const auto watch = [removed, &lateCalls](const QString &, const QVariantMap &) {
                    // The flag is set only after both removals have returned, so seeing it true
                    // means a removed observer is still being run.
                    if (*removed)
                        ++lateCalls;
                };
                const ObserverToken a = center.addObserver(QStringLiteral("Stable"), watch);
                center.addObserver(QStringLiteral("Churn"), watch, &owner);
                center.addObserver(QStringLiteral("Stable"), watch, &owner);
                // One churner also posts, so adding, posting and removing are mixed on the same
                // thread as well.
                if (c == 0)
                    center.post(QStringLiteral("Churn"), info(-1));
                center.removeObserver(a);
                center.removeObserver(&owner);
                *removed = true;
            }
        });
    }
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([&, p] {
            for (int i = 0; i < kPostsEach; ++i) {
                center.post(QStringLiteral("Stable"), info(i));
                // Spreads the posts to Churn over the posters: 0 and 3 post at i = 0, 3, 6, poster
                // 1 at 1, 4, 7 and poster 2 at 2, 5, 8, which makes 1000 each.
                if (i % 3 == p % 3)
                    center.post(QStringLiteral("Churn"), info(i));
            }
        });
    }
    for (auto &t : posters)
        t.join();
    // Set only after the posters are done, so observers keep changing during all their posts. The
    // churners loop until they see it, so joining them earlier would hang.
    stop = true;
    for (auto &t : threads)
        t.join();

    // 4 posters with 3000 posts each give 12000 calls: none lost, none doubled.
    EXPECT_EQ(stableCalls, kPosters * kPostsEach);
    EXPECT_EQ(lateCalls, 0);
    // Only the permanent observer is left, since each churner finishes its round of removals
    // before it checks stop again.
    EXPECT_EQ(center.observerCount(QStringLiteral("Stable")), 1);
    EXPECT_EQ(center.observerCount(QStringLiteral("Churn")), 0);
}
