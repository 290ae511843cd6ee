// Module load and unload entries.
#include "module/l2g_module.h"

#include "platform/platform.h"
#include "proto/lldp/proto_lldp.h"
#include "ski/ski_lldp.h"

int32_t init_module()
{
    if (sys_board_bootmsgLevel_ret() == 2)
        printk("Init Switch LLDP Module....");
    uint32_t rc = lldp_init();
    if (rc == 0) {
        rc = uint32_t(ski_lldp_init());
        // A failed load is never unloaded, so the running engine must not outlive it.
        if (rc != 0)
            lldp_exit();
    }
    uint32_t level = sys_board_bootmsgLevel_ret();
    if (level == 2)
        printk("%s\n", rc == 0 ? "OK" : "FAILED");
    else if (level == 1 && rc != 0)
        printk("Init Switch LLDP Module....FAILED\n");
    return int32_t(rc);
}

void cleanup_module()
{
    printk("Exit Switch LLDP Module....");
    uint32_t rc = lldp_exit();
    printk(rc != 0 ? "FAIL\n" : "OK\n");
}
