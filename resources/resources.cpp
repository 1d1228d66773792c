#include "resources/resources.h"

#include "resources/dialog_templates.h"
#include "resources/menu_resources.h"
#include "resources/resource_ids.h"

namespace {
// Icon 1: a table lamp, 32 x 32 in 16 colours; the same picture is the desktop icon.
#include "resources/mivra.xpm"
}  // namespace

const ResourceModule& MivraResources() {
    static const ResourceModule module{
        MenuTemplate(), AcceleratorTemplate(), StringTable(),
        MessageTable(), DialogTemplates(),     IconTemplate{ID_RESOURCE, mivra_xpm},
    };
    return module;
}
