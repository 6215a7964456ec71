#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace qova {

// Reads which of a few keys the X server sees held right now, over the whole desktop: the
// keyboard is not grabbed and no window needs the focus, so the user may be pointing into
// another application meanwhile. One call is one round trip to the server; nothing blocks.
//
// Main thread or any one thread at a time.
class HeldKeysReader
{
public:
    struct State
    {
        // Either Control key.
        bool control = false;
        bool escape = false;
        bool operator==(const State &) const = default;
    };

    virtual ~HeldKeysReader() = default;

    // The keys held now; nullopt (and the reason) when the server cannot be asked.
    virtual std::optional<State> read(QString *error = nullptr) = 0;
};

} // namespace qova
