/* The element tree of a draw pass: elements with their shapes, the drawing order and the hit test.
 * Shapes are painted from the largest layer down, so a layer key says what lies behind; among
 * equal layers the newest shape comes first, and shapes without a layer come last. The hit test
 * walks the same order backwards: what was painted last, on top, is found first. */
#include "graph/scene.h"

#include <algorithm>
#include <atomic>

namespace qw::graph {
namespace {

/* The kept blocks, in lists by size (16-byte steps up to 512 bytes), all sizes together no more
 * than kKeptBytes; the lists are shared by the threads, each taking the lock for a moment. */
class KeptBlocks {
public:
    void* take(size_t size)
    {
        const size_t k = step(size);
        if (k >= kSteps)
            return ::operator new(size);
        Free* block = nullptr;
        lock();
        if ((block = free_[k]))
            free_[k] = block->next, kept_ -= (k + 1) * kGrain;
        unlock();
        return block ? block : ::operator new((k + 1) * kGrain);
    }
    void give(void* block, size_t size)
    {
        const size_t k = step(size);
        if (k < kSteps) {
            lock();
            const bool keep = kept_ + (k + 1) * kGrain <= kKeptBytes;
            if (keep) {
                auto* f = static_cast<Free*>(block);
                f->next = free_[k];
                free_[k] = f;
                kept_ += (k + 1) * kGrain;
            }
            unlock();
            if (keep)
                return;
        }
        ::operator delete(block);
    }

private:
    static constexpr size_t kGrain = 16, kSteps = 32, kKeptBytes = 2u << 20;
    struct Free {
        Free* next;
    };
    static size_t step(size_t size) { return size ? (size - 1) / kGrain : 0; }
    void lock()
    {
        while (busy_.test_and_set(std::memory_order_acquire))
            Sleep(0);
    }
    void unlock() { busy_.clear(std::memory_order_release); }

    std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
    Free* free_[kSteps] = {};
    size_t kept_ = 0;
};

KeptBlocks g_kept;

}  // namespace

void* PassBlocks::operator new(size_t size) { return g_kept.take(size); }

void PassBlocks::operator delete(void* block, size_t size) { g_kept.give(block, size); }

Element* Scene::add(std::unique_ptr<Element> element)
{
    if (!element)
        return nullptr;
    element->build(*this);
    elements_.push_back(std::move(element));
    return elements_.back().get();
}

void Scene::clear()
{
    order_.clear();
    elements_.clear();
}

void Scene::buildOrder()
{
    order_.clear();
    std::vector<Shape*> all;
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it)
        for (auto s = (*it)->shapes.rbegin(); s != (*it)->shapes.rend(); ++s)
            all.push_back(s->get());
    std::vector<Shape*> solid, flat;
    for (int pass = 0; pass < 2; ++pass) {
        for (Shape* s : all) {
            if ((s->layer == kNoLayer) != (pass == 1))
                continue;
            s->project(projection);
            s->computeExtent(*this);
            const bool deep = s->is3D();
            if (deep && s->kind() == kShapeFace && s->extent.c > 0)
                continue; /* a face turned away from the viewer */
            if (!deep) {
                flat.push_back(s); /* ordered below */
                continue;
            }
            auto at = solid.end();
            if (s->layer != kNoLayer) {
                for (auto o = solid.begin(); o != solid.end(); ++o)
                    if ((*o)->layer < s->layer ||
                        ((*o)->layer == s->layer && (*o)->extent.max_z < s->extent.max_z)) {
                        at = o;
                        break;
                    }
            } else {
                /* 3D shapes without a layer (the walls) go by depth alone: before everything nearer */
                for (auto o = solid.begin(); o != solid.end(); ++o)
                    if ((*o)->extent.max_z <= s->extent.max_z) {
                        at = o;
                        break;
                    }
            }
            solid.insert(at, s);
        }
        /* the flat shapes with a layer, higher layers first, those of one layer as they came: each
         * set before the first of a lower layer, as the solid ones are; those without one after */
        if (pass == 0)
            std::stable_sort(flat.begin(), flat.end(),
                             [](const Shape* a, const Shape* b) { return a->layer > b->layer; });
    }
    order_ = std::move(solid);
    order_.insert(order_.end(), flat.begin(), flat.end());
}

void Scene::paint()
{
    painting = true;
    stamp_devices_known = false;
    held = HeldAttrs(dc);
    holding = dc && GetObjectType(dc) == OBJ_MEMDC;
    struct Done {
        Scene& scene;
        ~Done()
        {
            scene.held.restore();
            scene.painting = scene.stamp_devices_known = scene.holding = false;
        }
    } done{*this};
    for (Shape* s : order_) {
        if (!s->drawsHeld())
            held.restore();
        SavedAttrs saved;
        s->draw(*this, ref, dc, &saved);
    }
}

Element* Scene::hitTest(long x, long y) const
{
    for (auto it = order_.rbegin(); it != order_.rend(); ++it)
        if ((*it)->hitTest(x, y))
            return (*it)->owner;
    return nullptr;
}

}  // namespace qw::graph
