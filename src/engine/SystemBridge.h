// What the game asks of the operating system: store services, its version, its package id, the network.
#pragma once
#include <string>

namespace Tolm {

class SystemBridge {
public:
    virtual ~SystemBridge() = default;
    // resultCode is the platform's availability code; 0 means available.
    virtual bool IsPlayServicesAvailable(int& resultCode) = 0;
    virtual int versionCode() const = 0;
    virtual std::string applicationIdentifier() const = 0;  // the store's package id
    virtual bool internetReachable() const = 0;
};

}  // namespace Tolm
