// Thread operations: locating, splitting, adding threads, adjacency.
#include <gtest/gtest.h>

#include <vector>

#include "cobweb/cobweb.h"
#include "tests/cobweb/web_fixtures.h"

namespace mossvale {
namespace {

using testing::add_attachment;
using testing::make_thread;

// A fraction along the whole thread, and the position in the thread's node list that the split is
// expected to return for it.
struct NearEndCase {
  float fraction;
  int expected_position;  // index into the thread's node list
};

TEST(SplitThread, NearLinkEndsReturnsThatEndAndAddsNothing) {
  // The thread is two 10-unit links, 20 units long, so every fraction here lies at most 0.1 units
  // from a node: 0.005 is 0.1 past node 0, and 0.495 is 0.1 short of the middle node at 10. Each
  // call must return that node and leave the thread, the nodes and the links unchanged.
  const NearEndCase cases[] = {{0.0f, 0}, {0.005f, 0}, {0.495f, 1}, {0.505f, 1}, {0.995f, 2}, {1.0f, 2}};
  for (const NearEndCase& c : cases) {
    SCOPED_TRACE(c.fraction);
    Cobweb web;
    WebThread t = make_thread(web, {Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(20, 0, 0)});
    const WebThread before = t;
    Vec3 point;
    EXPECT_EQ(web.split_thread_at(t, c.fraction, point), before.nodes[static_cast<std::size_t>(c.expected_position)]);
    EXPECT_EQ(t, before);
    EXPECT_EQ(web.nodes.size(), 3u);
    EXPECT_EQ(web.links.size(), 2u);
  }
}

TEST(SplitThread, BeyondTheEndOrWithoutLinksFindsNothing) {
  Cobweb web;
  WebThread t = make_thread(web, {Vec3(0, 0, 0), Vec3(10, 0, 0)});
  WebThread empty;
  Vec3 point;
  // A fraction of 1.5 lies 5 units past the end of a 10-unit thread. A thread with no links has
  // nothing to locate on. Both cases return -1.
  EXPECT_EQ(web.split_thread_at(t, 1.5f, point), -1);
  EXPECT_EQ(web.split_thread_at(empty, 0.5f, point), -1);
  EXPECT_EQ(web.locate_on_thread(empty, 0.0f, point), -1);
  // A failed split or locate adds no node.
  EXPECT_EQ(web.nodes.size(), 2u);
}

TEST(SplitThread, KeepsRestLengthShapeAndOrder) {
  for (const float u : {0.3f, 0.5f, 0.9f}) {
    SCOPED_TRACE(u);
    Cobweb web;
    WebThread t = make_thread(web, {Vec3(0, 0, 0), Vec3(10, 0, 0)}, 0.7f);
    t.fixed = 1;
    // A rest length of 12 over a distance of 10 is slack. The two halves must share the 12 in
    // proportion to u: at u = 0.3 they get 3.6 and 8.4.
    web.links[0].rest_length = 12.0f;  // slack thread
    Vec3 point;
    const std::int32_t n = web.split_thread_at(t, u, point);
    // The new node takes the next free index, 2, after nodes 0 and 1.
    ASSERT_EQ(n, 2);
    EXPECT_NEAR(point.x, 10.0f * u, 1e-5f);
    EXPECT_EQ(web.nodes[2].position, point);
    EXPECT_EQ(web.nodes[2].mass, 0.7f);  // mass of the link's first end
    EXPECT_EQ(web.nodes[2].fixed, 1);    // the thread's flag
    ASSERT_EQ(web.links.size(), 2u);
    // Link 0 is kept as the first half and now ends at the new node. The second half is appended
    // as link 1, running from the new node to the old end.
    EXPECT_EQ(web.links[0].a, 0);
    EXPECT_EQ(web.links[0].b, 2);
    EXPECT_EQ(web.links[1].a, 2);
    EXPECT_EQ(web.links[1].b, 1);
    EXPECT_EQ(web.links[1].kind, ThreadLink);
    EXPECT_FLOAT_EQ(web.links[0].rest_length + web.links[1].rest_length, 12.0f);
    EXPECT_NEAR(web.links[0].rest_length, 12.0f * u, 1e-4f);
    EXPECT_EQ(t.nodes, (std::vector<std::int32_t>{0, 2, 1}));
    EXPECT_EQ(t.links, (std::vector<std::int32_t>{0, 1}));
    // The new node already lists both halves, so the split keeps adjacency current.
    EXPECT_EQ(web.nodes[2].links, (std::vector<std::int32_t>{0, 1}));  // adjacency rebuilt
  }
}

TEST(SplitThread, InsertsIntoTheMiddleOfALongerThread) {
  Cobweb web;
  WebThread t = make_thread(web, {Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(20, 0, 0), Vec3(30, 0, 0)});
  Vec3 point;
  // At 0.5 of 30 units the split point is x = 15, the middle of link 1 (x 10 to 20). Its second
  // half is appended as link 3 but sits right after link 1 in the thread's order. The thread
  // length stays 30 because the new point lies on the straight line.
  const std::int32_t n = web.split_thread_at(t, 0.5f, point);  // the middle of link 1
  EXPECT_EQ(t.nodes, (std::vector<std::int32_t>{0, 1, n, 2, 3}));
  EXPECT_EQ(t.links, (std::vector<std::int32_t>{0, 1, 3, 2}));
  EXPECT_FLOAT_EQ(web.thread_length(t), 30.0f);
}

TEST(SplitThread, AttachmentsMoveWithTheirPoint) {
  Cobweb web;
  WebThread t = make_thread(web, {Vec3(0, 0, 0), Vec3(8, 0, 0)});
  const std::int32_t body = web.add_node(Vec3(), 0.5f, 0);
  // The point at 0.75 is x = 6 and the point at 0.25 is x = 2. The split at x = 4 moves the first
  // to the second half, at (6 - 4) / 4 = 0.5 on link 1, and leaves the second on link 0 at 2 / 4 =
  // 0.5, for the rigid and the sliding attachment alike.
  add_attachment(web, 0, 0.75f, body, false, 0.2f);
  add_attachment(web, 0, 0.25f, body, true, 1.0f);
  // The world points are taken before the split, so the checks below show the attachments did not
  // move.
  const Vec3 far_point = web.point_on_link(0, 0.75f);
  const Vec3 near_point = web.point_on_link(0, 0.25f);
  Vec3 point;
  web.split_thread_at(t, 0.5f, point);
  EXPECT_EQ(web.attachments[0].link, 1);
  EXPECT_FLOAT_EQ(web.attachments[0].t, 0.5f);
  EXPECT_EQ(web.attachments[1].link, 0);
  EXPECT_FLOAT_EQ(web.attachments[1].t, 0.5f);
  EXPECT_EQ(web.point_on_link(1, web.attachments[0].t), far_point);
  EXPECT_EQ(web.point_on_link(0, web.attachments[1].t), near_point);
}

// A link stored against the thread's direction is turned round when located;
// a node bound to it stays where it was.
TEST(LocateOnThread, TurnsAReversedLinkAndKeepsAttachedPoints) {
  Cobweb web;
  WebThread t = make_thread(web, {Vec3(0, 0, 0), Vec3(10, 0, 0)});
  // After the swap the only link runs from node 1 to node 0, against the thread's order.
  std::swap(web.links[0].a, web.links[0].b);
  const std::int32_t body = web.add_node(Vec3(), 0.5f, 0);
  add_attachment(web, 0, 0.2f, body, true, 1.0f);  // 2 units from node 1: x = 8
  Vec3 point;
  float local = -1.0f;
  // Fraction 0.3 of 10 units is x = 3 on link 0. Locating restores the link's ends to thread
  // order, and the attachment's t goes from 0.2 to 0.8 so its point stays at x = 8.
  EXPECT_EQ(web.locate_on_thread(t, 0.3f, point, &local), 0);
  EXPECT_EQ(web.links[0].a, 0);
  EXPECT_EQ(web.links[0].b, 1);
  EXPECT_NEAR(point.x, 3.0f, 1e-5f);
  EXPECT_NEAR(local, 0.3f, 1e-6f);
  EXPECT_NEAR(web.point_on_link(0, web.attachments[0].t).x, 8.0f, 1e-5f);
}

TEST(LocateOnThread, ZeroLengthLinkGivesParameterZero) {
  Cobweb web;
  // Both ends coincide, so the link has zero length. The expected local parameter is 0, and the
  // point is the shared position.
  WebThread t = make_thread(web, {Vec3(1, 2, 3), Vec3(1, 2, 3)});
  Vec3 point;
  float local = -1.0f;
  EXPECT_EQ(web.locate_on_thread(t, 0.0f, point, &local), 0);
  EXPECT_EQ(local, 0.0f);
  EXPECT_EQ(point, Vec3(1, 2, 3));
}

TEST(ThreadBuilding, BetweenPointsAppendsNodesThenLinksWithSlack) {
  Cobweb web;
  WebThread t;
  t.nodes.push_back(web.add_node(Vec3(-5, 0, 0), 1.0f, 0));  // kept: the lists are appended to
  // Two inner nodes between the ends give four new nodes and three links of 3 units over the
  // 9-unit span. Slack 0.9 makes each rest length 2.7. Node 0 was already in the list and gets no
  // link; the first link starts at node 1.
  web.add_thread_between_points(t, Vec3(0, 0, 0), Vec3(0, 0, 9), 2, 0.3f, 50.0f, 1.2f, 1, 0.9f);
  ASSERT_EQ(t.nodes, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
  ASSERT_EQ(t.links, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(web.nodes[2].position, Vec3(0, 0, 3));
  EXPECT_EQ(web.nodes[4].position, Vec3(0, 0, 9));
  for (int k = 0; k < 3; ++k) {
    const WebLink& l = web.links[static_cast<std::size_t>(k)];
    EXPECT_EQ(l.a, k + 1);
    EXPECT_EQ(l.b, k + 2);
    EXPECT_FLOAT_EQ(l.rest_length, 2.7f);
    EXPECT_EQ(l.kind, ThreadLink);
    EXPECT_EQ(l.stiffness, 50.0f);
    EXPECT_EQ(l.damping, 1.2f);
  }
  // Every new node takes the given fixed flag and mass.
  EXPECT_EQ(web.nodes[3].fixed, 1);
  EXPECT_EQ(web.nodes[3].mass, 0.3f);
}

// The end points may be positions of existing nodes while the node array grows.
TEST(ThreadBuilding, EndPointsTakenFromExistingNodesSurviveTheArrayGrowing) {
  Cobweb web;
  web.add_node(Vec3(0, 0, 0), 1.0f, 1);
  web.add_node(Vec3(0, 0, 8), 1.0f, 1);
  // With the capacity trimmed to the size, the next add_node has to reallocate. The positions
  // passed by reference must still give the right end points afterwards.
  web.nodes.shrink_to_fit();
  WebThread t;
  // Three inner nodes give four 2-unit links over 8 units: new nodes 2 to 6, with node 4 at z = 4
  // and node 6 at z = 8.
  web.add_thread_between_points(t, web.nodes[0].position, web.nodes[1].position, 3, 0.2f, 80.0f, 2.1f, 0, 1.0f);
  ASSERT_EQ(t.nodes.size(), 5u);
  EXPECT_EQ(web.nodes[4].position, Vec3(0, 0, 4));
  EXPECT_EQ(web.nodes[6].position, Vec3(0, 0, 8));
  web.nodes.shrink_to_fit();
  // Extending from the last node (z = 8) back to node 0's position with one inner node adds node 7
  // at z = 4 and node 8 at z = 0.
  web.extend_thread_to_point(t, web.nodes[0].position, 1, 0.2f, 80.0f, 2.1f, 0);
  EXPECT_EQ(web.nodes[7].position, Vec3(0, 0, 4));
  EXPECT_EQ(web.nodes[8].position, Vec3(0, 0, 0));
}

TEST(ThreadBuilding, ExtendContinuesFromTheLastNode) {
  Cobweb web;
  WebThread empty;
  // An empty thread has no last node to continue from, so nothing is added.
  web.extend_thread_to_point(empty, Vec3(1, 1, 1), 0, 1.0f, 1.0f, 1.0f, 0);
  EXPECT_TRUE(web.nodes.empty());
  WebThread t = make_thread(web, {Vec3(0, 0, 0), Vec3(4, 0, 0)});
  // From node 1 at (4,0,0) to (4,0,6) with one inner node: node 2 sits at z = 3, and links 1 and 2
  // each span 3 units with a rest length of 3.
  web.extend_thread_to_point(t, Vec3(4, 0, 6), 1, 0.5f, 30.0f, 1.0f, 0);
  EXPECT_EQ(t.nodes, (std::vector<std::int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(t.links, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(web.nodes[2].position, Vec3(4, 0, 3));
  EXPECT_EQ(web.links[1].a, 1);
  EXPECT_EQ(web.links[2].a, 2);
  EXPECT_FLOAT_EQ(web.links[2].rest_length, 3.0f);
}

TEST(ThreadBuilding, ToPointStartsOnTheSplitSource) {
  Cobweb web;
  WebThread source = make_thread(web, {Vec3(0, 0, 0), Vec3(10, 0, 0)});
  WebThread made;
  made.nodes = {7, 8};  // cleared by the operation
  ThreadToPoint r;
  r.thread = &made;
  r.source = &source;
  // Splitting the source at 0.5 makes node 2 at (5,0,0) and link 1. The new thread starts there:
  // two links over the 10 units to the target, each 5 long, which slack 0.5 turns into a rest
  // length of 2.5.
  r.source_fraction = 0.5f;
  r.target = Vec3(5, 0, 10);
  r.segments = 1;
  r.mass = 0.05f;
  r.stiffness = 80.0f;
  r.damping = 2.1f;
  r.fixed = 0;
  r.slack = 0.5f;
  web.add_thread_to_point(r);
  ASSERT_EQ(made.nodes, (std::vector<std::int32_t>{2, 3, 4}));
  ASSERT_EQ(made.links, (std::vector<std::int32_t>{2, 3}));
  EXPECT_EQ(made.fixed, 0);
  EXPECT_EQ(web.nodes[3].position, Vec3(5, 0, 5));
  EXPECT_EQ(web.nodes[4].position, Vec3(5, 0, 10));
  EXPECT_FLOAT_EQ(web.links[2].rest_length, 2.5f);
  EXPECT_EQ(source.nodes, (std::vector<std::int32_t>{0, 2, 1}));

  WebThread no_links;
  WebThread untouched;
  untouched.nodes = {1};
  // A source without links cannot be split, so the target thread is not cleared or changed.
  r.source = &no_links;
  r.thread = &untouched;
  web.add_thread_to_point(r);
  EXPECT_EQ(untouched.nodes, (std::vector<std::int32_t>{1}));
}

TEST(Adjacency, ListsLinksInOrderAndSkipsEndsOutsideTheArray) {
  Cobweb web;
  make_thread(web, {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(2, 0, 0)});
  // The link to the missing node 5 is listed only at node 1.
  testing::add_link(web, 1, 5, 1.0f, 1.0f, 1.0f, ThreadLink);  // end 5 does not exist
  // The stale entry must be gone afterwards, so the rebuild replaces each list and does not append
  // to it.
  web.nodes[1].links = {42};
  web.rebuild_adjacency();
  EXPECT_EQ(web.nodes[0].links, (std::vector<std::int32_t>{0}));
  EXPECT_EQ(web.nodes[1].links, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(web.nodes[2].links, (std::vector<std::int32_t>{1}));
}

TEST(LinkGeometry, LengthDirectionPointAndThreadMeasures) {
  Cobweb web;
  // The first link is a 3-4-5 triangle: length 5, direction (0, 0.6, 0.8). The second runs 6 units
  // from z = 4 to 10, with its middle at z = 7. The thread totals 11, and it starts along the
  // first link.
  WebThread t = make_thread(web, {Vec3(0, 0, 0), Vec3(0, 3, 4), Vec3(0, 3, 10)});
  EXPECT_FLOAT_EQ(web.link_length(0), 5.0f);
  EXPECT_EQ(web.link_direction(0), Vec3(0, 0.6f, 0.8f));
  EXPECT_EQ(web.point_on_link(1, 0.5f), Vec3(0, 3, 7));
  EXPECT_FLOAT_EQ(web.thread_length(t), 11.0f);
  EXPECT_EQ(web.thread_start_direction(t), Vec3(0, 0.6f, 0.8f));
}

}  // namespace
}  // namespace mossvale
