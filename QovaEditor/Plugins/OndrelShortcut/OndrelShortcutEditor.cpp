// The editor half of the Ondrel command family: one pop-up of commands; the engine of this system
// does not run them.
#include <PluginExport.h>
#include <QVCommandPopUpAction.h>

Q_LOGGING_CATEGORY(lcOndrelEditor, "qova.plugins.ondrel")

namespace {
// Model 9 is handled but not offered.
const QVCommandFamily kFamily {
    "OndrelShortcut", 1020, {1, 6, 7, 2, 3, 4, 5, 8}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, "Ondrel48.png"};
} // namespace

std::shared_ptr<QVAction> QVCommandPopUpClass::createInstance() const
{
    return std::make_shared<QVCommandPopUpAction>(lcOndrelEditor());
}

QOVA_REGISTER_PLUGIN(OndrelShortcut, registry, bundle)
{
    return registry.registerClass(std::make_shared<QVCommandPopUpClass>(kFamily));
}
