#pragma once
// The computer's network interfaces, in place of the connected-state query of the Internet
// functions: there is no dial-up here, only interfaces that are up or not.

#include <string>
#include <vector>

struct NetworkInterfaceState {
    std::string name;
    bool up = false;       // administratively up
    bool running = false;  // has a carrier / operational
    bool loopback = false;
    bool hasAddress = false;  // holds an IPv4 address or a global IPv6 address
};

// The interfaces as the system reports them; empty when they cannot be read.
std::vector<NetworkInterfaceState> ReadNetworkInterfaces();

// Whether any interface other than loopback is up, running and holds an address.
bool AnyInterfaceConnected(const std::vector<NetworkInterfaceState>& interfaces);
