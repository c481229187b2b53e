#pragma once

#include <memory>

// At most one T at a time, made on first use and ended by Destroy().
template <class T>
class CSingleton
{
public:
    static T *Instance()
    {
        if (!instance)
            instance.reset(new T);
        return instance.get();
    }

    static void Destroy() { instance.reset(); }

    CSingleton(const CSingleton &) = delete;
    CSingleton &operator=(const CSingleton &) = delete;

protected:
    CSingleton() = default;
    virtual ~CSingleton() = default;

private:
    static inline std::unique_ptr<T> instance;
};
