#pragma once
// A shared resource that wraps one game object made by the factory: the
// object's own status (through its client resource) decides when it is
// loaded; a failure or the resource's end hands the object back.
#include "ui_middleware/ResourceLoader.h"

namespace vesk {

template <typename Key, typename T, typename Object>
class SharedGameObject : public SharedResourceTemplate<Key, T> {
public:
    explicit SharedGameObject(const Key& key) : SharedResourceTemplate<Key, T>(key) {}
    ~SharedGameObject() override { m_object.Reset(); }

    void StartLoad(ResourceLoader& loader) override {
        m_object.Reset();
        m_object = loader.GetClientResource<Object, Key>(this->GetKey());
    }
    void OnLoadError() override { m_object.Reset(); }

    Object* GetObject() const { return m_object.Get(); }

private:
    AutoFactoryPtr<Object> m_object;
};

}  // namespace vesk
