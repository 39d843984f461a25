// Trigger and contact events: the pairs touching at the end of a step, compared with the last
// step's, as begin and end calls to the components of both nodes.

#include <algorithm>
#include <iterator>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/rope.h"
#include "world_impl.h"
#include "node_calls.h"

namespace engine::physics_detail {
namespace {

// Orders pairs by the serial of a, then of b, then contact before trigger. Serials are used rather
// than addresses, so the order of the calls doesn't depend on where colliders lie in memory.
// Because the trigger flag takes part, a pair that turns from contact into trigger while touching
// gives a contact end and a trigger begin.
bool Sorted(const TouchPair& x, const TouchPair& y) {
  if (x.a->Serial() != y.a->Serial()) return x.a->Serial() < y.a->Serial();
  if (x.b->Serial() != y.b->Serial()) return x.b->Serial() < y.b->Serial();
  return x.trigger < y.trigger;
}

void Send(const TouchPair& p, bool begin) {
  auto one = [&](Collider& self, Collider& other) {
    CallNode(self.GetNode(), [&](Component& c) {
      if (p.trigger) {
        begin ? c.OnTriggerBegin(other) : c.OnTriggerEnd(other);
      } else {
        begin ? c.OnContactBegin(other) : c.OnContactEnd(other);
      }
    });
  };
  one(*p.a, *p.b);
  one(*p.b, *p.a);
}

}  // namespace

// Fills touchingNow from Bullet's manifolds and leaves it sorted and without duplicates, as
// Dispatch needs for its set differences.
void WorldImpl::CollectTouching() {
  std::vector<TouchPair>& now = touchingNow;
  now.clear();
  for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const ObjectRecord* ra = RecordOf(m->getBody0());
    const ObjectRecord* rb = RecordOf(m->getBody1());
    if (!ra || !rb || !ra->collider || !rb->collider || !ra->collidable || !rb->collidable) continue;
    bool touching = false;
    // A manifold outlives the touch and can hold points still slightly apart, so one point at
    // distance zero or less is needed.
    for (int p = 0; p < m->getNumContacts() && !touching; ++p) touching = m->getContactPoint(p).getDistance() <= 0;
    if (!touching) continue;
    TouchPair pair{ra->collider, rb->collider, ra->trigger || rb->trigger};
    // Bullet may list the two bodies either way round; with the lower serial first, the same pair
    // compares equal from step to step.
    if (pair.b->Serial() < pair.a->Serial()) std::swap(pair.a, pair.b);
    now.push_back(pair);
  }
  std::sort(now.begin(), now.end(), Sorted);
  now.erase(std::unique(now.begin(), now.end()), now.end());
}

// With A and B touching last step and B and C now, A is ended and C is begun, while B gets no
// call. Ends go out before begins.
void WorldImpl::Dispatch() {
  const std::vector<TouchPair>& now = touchingNow;
  ended.clear();
  begun.clear();
  std::set_difference(touching.begin(), touching.end(), now.begin(), now.end(), std::back_inserter(ended), Sorted);
  std::set_difference(now.begin(), now.end(), touching.begin(), touching.end(), std::back_inserter(begun), Sorted);
  // Swapped before the first call goes out, so touching already holds this step's pairs while
  // components run. From here on the reference now names the old list.
  touching.swap(touchingNow);
  for (const TouchPair& p : ended) Send(p, false);
  for (const TouchPair& p : begun) Send(p, true);
}

}  // namespace engine::physics_detail
