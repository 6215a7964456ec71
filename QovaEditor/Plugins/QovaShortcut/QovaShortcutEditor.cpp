// The editor half of the Qova command family: one pop-up of commands; the engine of this system
// does not run them.
#include <PluginExport.h>
#include <QVCommandPopUpAction.h>

Q_LOGGING_CATEGORY(lcQovaEditor, "qova.plugins.qova")

namespace {
// Model 2 is neither offered nor handled: its stored actions are not valid.
const QVCommandFamily kFamily {"QovaShortcut", 1019, {1, 3, 4, 5, 6, 7, 8}, {1, 3, 4, 5, 6, 7, 8}, {2}, "Qova.png"};
} // namespace

std::shared_ptr<QVAction> QVCommandPopUpClass::createInstance() const
{
    return std::make_shared<QVCommandPopUpAction>(lcQovaEditor());
}

QOVA_REGISTER_PLUGIN(QovaShortcut, registry, bundle)
{
    return registry.registerClass(std::make_shared<QVCommandPopUpClass>(kFamily));
}
