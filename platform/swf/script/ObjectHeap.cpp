/*
 * Owns script objects through an intrusive doubly linked list and frees them by reference count,
 * with a sweep for cycles that counting cannot reclaim. A release that takes a count to zero
 * queues the object, and one loop then tears down queued objects, including those queued
 * meanwhile. The sweep finds objects held only by one another, cuts their references and sends
 * them down the same path. Final teardown ignores counts and deletes the whole list, with releases
 * turned into no-ops.
 */
#include "platform/swf/script/ObjectHeap.h"

#include <algorithm>

namespace swf::script {

ObjectHeap::ObjectHeap(void* context) : context_(context), pending_(Allocator<ScriptObject*>(context)) {}

ObjectHeap::~ObjectHeap() { FreeAll(); }

void ObjectHeap::SetNativeDestroyer(NativeDestroyer destroyer, void* user) {
    destroyer_ = destroyer;
    destroyerUser_ = user;
}

ScriptObject* ObjectHeap::New(ObjectKind kind, ScriptObject* proto) {
    // Room on the work list first: freeing must never need memory.
    if (pending_.capacity() < live_ + 1) {
        pending_.reserve(std::max<std::size_t>(64, pending_.capacity() * 2));
    }
    ScriptObject* object = swf::New<ScriptObject>(context_, this, kind, ++serial_);
    object->next = first_;
    if (first_ != nullptr) {
        first_->prev = object;
    }
    first_ = object;
    ++live_;
    if (proto != nullptr) {
        RetainObject(proto);
        object->proto = proto;
    }
    return object;
}

// Calls f once per reference, not once per distinct object: a child held by two members is visited
// twice, matching its two counts. A new counted reference in ScriptObject must be added here, or
// Sweep takes it for an outside holder.
template <typename F>
void ObjectHeap::Children(ScriptObject* o, F&& f) {
    for (Member& m : o->members) {
        if (ScriptObject* c = m.value.AsObject()) {
            f(c);
        }
    }
    for (ScriptValue& v : o->elements) {
        if (ScriptObject* c = v.AsObject()) {
            f(c);
        }
    }
    if (o->proto != nullptr) {
        f(o->proto);
    }
    if (o->scope != nullptr) {
        f(o->scope);
    }
}

void ObjectHeap::Release(ScriptObject* object) {
    if (dying_) {
        return;
    }
    // The freeing flag keeps an object from being queued again if its count returns to zero during
    // its own teardown.
    if (--object->refs == 0 && !object->freeing) {
        Free(object);
    }
}

void ObjectHeap::Free(ScriptObject* object) {
    object->freeing = true;
    pending_.push_back(object);  // reserved in New: never throws
    // Within a running drain the object only waits in the queue, so a long chain of objects does
    // not deepen the stack.
    if (!draining_) {
        Drain();
    }
}

void ObjectHeap::Drain() {
    draining_ = true;
    while (!pending_.empty()) {
        ScriptObject* o = pending_.back();
        pending_.pop_back();
        if (o->nativeData != nullptr && destroyer_ != nullptr) {
            // Cleared before the call so the data is handed over only once.
            void* data = o->nativeData;
            o->nativeData = nullptr;
            destroyer_(destroyerUser_, data);
        }
        // Dropping the references may queue more objects; the loop takes them.
        {
            Vector<Member> members = std::move(o->members);
            Vector<ScriptValue> elements = std::move(o->elements);
        }
        if (ScriptObject* p = o->proto) {
            o->proto = nullptr;
            Release(p);
        }
        if (ScriptObject* s = o->scope) {
            o->scope = nullptr;
            Release(s);
        }
        // Unlinked only now, with the neighbours read after the destroyer and releases have run.
        if (o->prev != nullptr) {
            o->prev->next = o->next;
        } else {
            first_ = o->next;
        }
        if (o->next != nullptr) {
            o->next->prev = o->prev;
        }
        --live_;
        swf::Delete(o);
    }
    draining_ = false;
}

std::size_t ObjectHeap::MaybeSweep() {
    if (live_ < sweepAt_) {
        // Doubling counts from the fewest live objects since the last sweep.
        sweepAt_ = std::min(sweepAt_, std::max(MinSweep, live_ * 2));
        return 0;
    }
    // The threshold stays as it is, so a later call can still sweep.
    if (draining_ || dying_) {
        return 0;
    }
    const std::size_t freed = Sweep();
    sweepAt_ = std::max(MinSweep, live_ * 2);
    return freed;
}

// Example: A and B refer to each other, one count each, so both trials fall to 0 and both are
// garbage. If a variable also holds A, its trial is 1; A is marked and B is reached through it.
std::size_t ObjectHeap::Sweep() {
    if (draining_ || dying_) {
        return 0;
    }
    // Trial deletion: what is left of each count after the references among
    // objects are taken away comes from outside (values, holders, timelines).
    for (ScriptObject* o = first_; o != nullptr; o = o->next) {
        o->trial = o->refs;
        o->marked = false;
    }
    for (ScriptObject* o = first_; o != nullptr; o = o->next) {
        Children(o, [](ScriptObject* c) { --c->trial; });
    }
    Vector<ScriptObject*> work{Allocator<ScriptObject*>(context_)};
    work.reserve(live_);
    for (ScriptObject* o = first_; o != nullptr; o = o->next) {
        if (o->trial > 0) {
            o->marked = true;
            work.push_back(o);
        }
    }
    while (!work.empty()) {
        ScriptObject* o = work.back();
        work.pop_back();
        Children(o, [&work](ScriptObject* c) {
            if (!c->marked) {
                c->marked = true;
                work.push_back(c);
            }
        });
    }
    // Hold every garbage object while its references are dropped, then let go.
    Vector<ScriptObject*> garbage{Allocator<ScriptObject*>(context_)};
    for (ScriptObject* o = first_; o != nullptr; o = o->next) {
        if (!o->marked) {
            garbage.push_back(o);
        }
    }
    // Without this hold, clearing one object could delete another still listed in garbage.
    for (ScriptObject* o : garbage) {
        ++o->refs;
    }
    for (ScriptObject* o : garbage) {
        Vector<Member> members = std::move(o->members);
        Vector<ScriptValue> elements = std::move(o->elements);
        members.clear();
        elements.clear();
        if (ScriptObject* p = o->proto) {
            o->proto = nullptr;
            Release(p);
        }
        if (ScriptObject* s = o->scope) {
            o->scope = nullptr;
            Release(s);
        }
    }
    for (ScriptObject* o : garbage) {
        Release(o);
    }
    return garbage.size();
}

void ObjectHeap::FreeAll() {
    if (dying_) {
        return;
    }
    // Middleware data first, once each, while every object still exists.
    for (ScriptObject* o = first_; o != nullptr; o = o->next) {
        if (o->nativeData != nullptr && destroyer_ != nullptr) {
            void* data = o->nativeData;
            o->nativeData = nullptr;
            destroyer_(destroyerUser_, data);
        }
    }
    // From here Release does nothing, so clearing members cannot touch objects already deleted.
    dying_ = true;
    for (ScriptObject* o = first_; o != nullptr; o = o->next) {
        o->members.clear();
        o->elements.clear();
        o->proto = nullptr;
        o->scope = nullptr;
    }
    while (first_ != nullptr) {
        ScriptObject* o = first_;
        first_ = o->next;
        swf::Delete(o);
    }
    live_ = 0;
}

// Compares addresses along the list without dereferencing the argument; cost grows with the number
// of live objects.
bool ObjectHeap::Owns(const void* object) const {
    if (object == nullptr || dying_) {
        return false;
    }
    for (const ScriptObject* o = first_; o != nullptr; o = o->next) {
        if (o == object) {
            return true;
        }
    }
    return false;
}

}  // namespace swf::script
