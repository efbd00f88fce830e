/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_PAGE_THREAD_OBJECT_H
#define ESCPRINT_PAGE_THREAD_OBJECT_H

#include <thread>
#include <utility>
#include <vector>

/*
 * The objects that own memory in the page module and the interpreters,
 * one per thread (each printer of escprint-printer runs on a thread of its
 * own), as a thread_local reference to one of these:
 *
 *     static thread_local std::vector<item> &line = thread_object<std::vector<item>>();
 *
 * A thread_local object of its own would be destroyed at exit() before
 * the atexit handlers, and the one that closes port 0 early still draws
 * the last page and removes a PDF's temporary file: the main thread's are
 * kept to the process's end, another thread's freed as it ends.
 */

namespace thread_objects {

inline const std::thread::id main_thread = std::this_thread::get_id();

/* Plain pointers, so that nothing of it is destroyed before the atexit
 * handlers; only another thread's reaper frees what it lists. */
using list = std::vector<std::pair<void *, void (*)(void *)>>;
inline thread_local list *owned = nullptr;

struct reaper {
    bool armed = false;
    ~reaper()
    {
        if (!armed || owned == nullptr)
            return;
        for (auto it = owned->rbegin(); it != owned->rend(); ++it)
            it->second(it->first);
        delete owned;
        owned = nullptr;
    }
};
inline thread_local reaper reaper_here;

} // namespace thread_objects

/* Frees memory with release when the calling thread ends (never on the
 * main thread); memory is returned. */
template <class T> T *free_at_thread_end(T *memory, void (*release)(void *))
{
    using namespace thread_objects;
    if (owned == nullptr) {
        owned = new list();
        if (std::this_thread::get_id() != main_thread)
            reaper_here.armed = true; /* made now: destroyed as the thread ends */
    }
    owned->emplace_back(memory, release);
    return memory;
}

/* A new T(args) for the calling thread, destroyed when the thread ends. */
template <class T, class... Args> T &thread_object(Args &&...args)
{
    T *object = new T(std::forward<Args>(args)...);
    free_at_thread_end(object, [](void *kept) { delete static_cast<T *>(kept); });
    return *object;
}

#endif
