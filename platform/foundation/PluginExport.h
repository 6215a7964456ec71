#pragma once

#include "Bundle.h"
#include "ClassRegistry.h"

namespace qova {
/// The registration function a plug-in bundle exports: it registers the bundle's classes
/// (its principal class among them) and returns true, or returns false (or throws) to refuse.
using RegistrationFunction = bool (*)(ClassRegistry &registry, Bundle &bundle);
} // namespace qova

/// Plug-ins are built with hidden visibility; only their registration function is exported.
#define QOVA_PLUGIN_EXPORT __attribute__((visibility("default")))

/// Defines a plug-in's registration function for its principal class:
///
///     QOVA_REGISTER_PLUGIN(ClipboardShortcut, registry, bundle)
///     {
///         return registry.registerClass(std::make_shared<ClipboardShortcutClass>());
///     }
///
/// The declaration fixes the signature, so a mismatched definition does not compile.
#define QOVA_REGISTER_PLUGIN(PrincipalClass, registryName, bundleName)                                                 \
    extern "C" QOVA_PLUGIN_EXPORT bool qova_register_##PrincipalClass(::qova::ClassRegistry &, ::qova::Bundle &);      \
    extern "C" bool qova_register_##PrincipalClass(                                                                    \
        [[maybe_unused]] ::qova::ClassRegistry &registryName, [[maybe_unused]] ::qova::Bundle &bundleName)
