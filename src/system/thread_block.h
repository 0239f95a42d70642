#ifndef KIV_SYSTEM_THREAD_BLOCK_H
#define KIV_SYSTEM_THREAD_BLOCK_H

#include <cstddef>
#include <cstdlib>

namespace kiv {

// N zeroed T of the calling thread, on the heap: the library's static
// thread-local block is small (it must leave room for a library loaded with
// dlopen), so only one initial-exec pointer per block lives there, read
// without a call. Made at the thread's first ask, freed when the thread ends
// and not made again after. Tag tells apart blocks of the same T and N.
template <class T, std::size_t N, class Tag>
class ThreadBlock {
public:
    // null until the thread's first made()
    static T *peek() { return ptr_; }
    // null when memory fails or the thread is ending
    static T *made()
    {
        if (T *p = ptr_)
            return p;
        if (owner_.ended)
            return nullptr;
        ptr_ = static_cast<T *>(std::calloc(N, sizeof(T)));
        return ptr_;
    }

private:
    struct Owner {
        bool ended = false;
        ~Owner()
        {
            std::free(ptr_);
            ptr_ = nullptr;
            ended = true;
        }
    };
    static constinit inline __attribute__((tls_model("initial-exec"))) thread_local T *ptr_ = nullptr;
    static inline thread_local Owner owner_;
};

} // namespace kiv

#endif
