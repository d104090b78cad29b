/*
 * Clears two capability bits from the calling thread's effective set on construction and raises
 * them again on destruction, so the object must be destroyed on the thread that made it.
 */
#include "support/OrdinaryFileAccess.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr unsigned fileOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool setEffective(bool keepOverrides)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    // Raises only what the permitted set still holds, because capset refuses an effective bit that
    // is not permitted.
    if (keepOverrides)
        data[0].effective |= data[0].permitted & fileOverrides;
    else
        data[0].effective &= ~fileOverrides;
    return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

OrdinaryFileAccess::OrdinaryFileAccess()
{
    if (::geteuid() != 0) {
        active_ = true;  // an ordinary user already
        return;
    }
    // Only a drop made here is undone by the destructor.
    dropped_ = setEffective(false);
    active_ = dropped_;
}

OrdinaryFileAccess::~OrdinaryFileAccess()
{
    if (dropped_)
        setEffective(true);
}
