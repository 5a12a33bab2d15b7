// conf.ini reading over any bytes: it must never crash, and a port it accepts is a port.

#include "config/app_config.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kx::AppConfig config = kx::ParseAppConfig(kx::fuzz::AsText(data, size), "/opt/kx");
    if (config.TcpPort < 0 || config.TcpPort > 65535) __builtin_trap();
    (void)kx::IgnoredSettingsText(config);
    return 0;
}
