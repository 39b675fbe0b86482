/*
 * Merges the system's interface list from getifaddrs into one record per interface name, then
 * judges connectivity from the merged flags and addresses. AnyInterfaceConnected only inspects
 * what ReadNetworkInterfaces returned.
 */
#include "platform/network_interfaces.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace {

bool IsUsableAddress(const sockaddr* address)
{
    if (address == nullptr)
        return false;
    if (address->sa_family == AF_INET)
        return true;
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        // Link-local and loopback IPv6 addresses do not count; any IPv4 address does; other
        // families, such as link-layer entries, give false.
        return !IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr) && !IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
    }
    return false;
}

} // namespace

std::vector<NetworkInterfaceState> ReadNetworkInterfaces()
{
    std::vector<NetworkInterfaceState> result;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return result;
    // getifaddrs yields one entry per address, so an interface appears several times; entries with
    // the same name share one record, and each flag is ORed in.
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_name == nullptr)
            continue;
        NetworkInterfaceState* state = nullptr;
        for (NetworkInterfaceState& known : result) {
            if (known.name == entry->ifa_name)
                state = &known;
        }
        if (state == nullptr) {
            result.push_back({});
            state = &result.back();
            state->name = entry->ifa_name;
        }
        state->up = state->up || (entry->ifa_flags & IFF_UP) != 0;
        state->running = state->running || (entry->ifa_flags & IFF_RUNNING) != 0;
        state->loopback = state->loopback || (entry->ifa_flags & IFF_LOOPBACK) != 0;
        state->hasAddress = state->hasAddress || IsUsableAddress(entry->ifa_addr);
    }
    freeifaddrs(list);
    return result;
}

bool AnyInterfaceConnected(const std::vector<NetworkInterfaceState>& interfaces)
{
    for (const NetworkInterfaceState& state : interfaces) {
        if (!state.loopback && state.up && state.running && state.hasAddress)
            return true;
    }
    return false;
}
