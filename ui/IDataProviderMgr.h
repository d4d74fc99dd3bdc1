#pragma once
// What the UI asks for data providers.
namespace CVesk {

class IDataProviderMgr {
public:
    virtual ~IDataProviderMgr() = default;
};

}  // namespace CVesk
