#pragma once

/// One hold on the editor's counted hot-key switch: the engine's hot keys stay off while any
/// window that records keys holds one. Taking twice or releasing twice changes nothing, and the
/// hold goes with its owner.
class HotKeyHold
{
public:
    HotKeyHold() = default;
    ~HotKeyHold() { release(); }
    HotKeyHold(const HotKeyHold &) = delete;
    HotKeyHold &operator=(const HotKeyHold &) = delete;

    void take();
    void release();
    bool isTaken() const { return m_taken; }

private:
    bool m_taken = false;
};
