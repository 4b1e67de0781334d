// The scene's device side: making and releasing device resources, and the
// frame's draw order with its render states.
#include "device/device.h"
#include "device/image.h"
#include "device/math/geometry.h"
#include "scene/forest_size.h"
#include "scene/model_proto_frame.h"
#include "scene/scene.h"
#include "scene/scene_paths.h"

namespace mossvale {

Status Scene::create_device_resources(Device& device) {
  // A picture that cannot be had is reported once and its item drawn
  // without it (the background and the rays: not at all); the scene runs on.
  background_texture_ = background_name_.empty() ? nullptr : textures_.load(device, background_name_);
  background_quad_ = background_rectangle();
  mark("background picture");
  light_rays_.create_device_resources(device, textures_.load(device, light_rays_.texture_name));
  light_rays_.set_picture(textures_.picture(light_rays_.texture_name));
  mark("ray picture");

  // Loading replaces the model's frames: nothing may point into the old ones.
  forget_forest_frames();
  std::vector<std::uint8_t> bytes;
  if (!textures_.bytes(forest_.file_name(), bytes)) return E_FAIL;
  const TextureSource pictures = [this](const std::string& name, std::vector<std::uint8_t>& out) {
    return textures_.bytes(name, out);
  };
  if (const Status s = forest_.load_from_memory(bytes, &device, pictures); failed(s)) return s;
  forest_layers_.rebuild(forest_, [this](const std::string& name) { return textures_.picture(name); });
  mark("forest model");

  drops_.create_device_resources(device, textures_.load(device, "env.jpg"));
  web_draw_.create_device_resources(device, textures_.load(device, "radii.jpg"),
                                    textures_.load(device, "spirals.jpg"));
  mark("dew and thread pictures");
  forest_.update_frame_matrices(Matrix4{});
  if (const ModelFrame* proto = forest_.find_frame("proto_frame"))
    cobweb_.set_placing_frame(ModelProtoFrame(*proto));
  else
    cobweb_.placing_matrix = nullptr;

  Status result = S_OK;
  for (SceneObject* object : animated_objects_) {
    // The objects' models come from where the forest's came from.
    if (!textures_.bytes(object->model.file_name(), bytes)) return E_FAIL;
    result = object->model.load_from_memory(bytes, &device, pictures);
    if (failed(result)) return result;
  }
  mark("spider and insect models");
  build_paths(forest_, walk_paths_, fly_paths_);
  build_leaves(forest_, cobweb_, leaf_geometry_, leaves_);
  build_branches(forest_, branches_);
  // Display radii against the forest's size R (its bounding radius without
  // the scenery reaching past a 4:3 picture's edges).
  const float r = creature_scale_radius(forest_);
  spider_->set_display_radius(r / 30.0f);
  ant_.set_display_radius(r / kAntRadiusDivisor);
  bug_.set_display_radius(r / kBugRadiusDivisor);
  ladybird_.set_display_radius(r / kLadybirdRadiusDivisor);
  mark("paths, leaves, branches");
  if (!first_setup_done_) first_time_setup();
  mark("first setup");
  return result;
}

void Scene::release_meshes() {
  forget_forest_frames();
  forest_.release_meshes();
  for (SceneObject* object : animated_objects_) object->release_meshes();
}

void Scene::forget_forest_frames() {
  forest_layers_.clear();
  ray_layer_.forget();
  walk_paths_.clear();
  fly_paths_.clear();
  cobweb_.placing_matrix = nullptr;
  for (Leaf& leaf : leaves_) {
    leaf.frame = nullptr;
    leaf.local_matrix = nullptr;
  }
  branches_.clear();
}

void Scene::release_device_resources() {
  background_texture_.reset();
  forest_layers_.release_device_resources();
  light_rays_.release_device_resources();
  ray_layer_.release_device_resources();
  forest_.release_device_resources();
  web_draw_.release_device_resources();
  drops_.release_device_resources();
  for (SceneObject* object : animated_objects_) object->release_device_resources();
}

void Scene::draw_background(Device& d) {
  if (!background_texture_) return;  // no picture: the cleared frame shows through
  d.set_render_state(D3DRS_LIGHTING, 0);
  d.set_render_state(D3DRS_ZENABLE, D3DZB_FALSE);
  d.set_texture(0, background_texture_);
  // Mirrored past the picture's edges (see kBackgroundReach).
  d.set_texture_stage_state(0, D3DTSS_ADDRESSU, D3DTADDRESS_MIRROR);
  d.set_texture_stage_state(0, D3DTSS_ADDRESSV, D3DTADDRESS_MIRROR);
  d.set_vertex_shader(kBackgroundFvf);
  d.draw_primitive_up(D3DPT_TRIANGLELIST, 2, background_quad_.data(), sizeof(BackgroundVertex));
  d.set_texture_stage_state(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  d.set_texture_stage_state(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  d.set_render_state(D3DRS_LIGHTING, 1);
  d.set_render_state(D3DRS_ZENABLE, D3DZB_TRUE);
}

void Scene::render_background_only(Device& d) {
  d.set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
  draw_background(d);
}

Status Scene::render(Device& d) {
  d.set_render_state(D3DRS_ZENABLE, D3DZB_TRUE);
  d.set_render_state(D3DRS_LIGHTING, 1);
  d.set_render_state(D3DRS_SPECULARENABLE, 1);
  d.set_render_state(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
  d.set_render_state(D3DRS_FILLMODE, D3DFILL_SOLID);
  d.set_render_state(D3DRS_ALPHABLENDENABLE, 1);
  d.set_render_state(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d.set_render_state(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d.set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
  Matrix4 saved_world;
  d.get_transform(D3DTS_WORLD, saved_world);
  d.set_render_state(D3DRS_SPECULARENABLE, 0);

  // The background and the still part of the forest come from the kept
  // picture while the camera stays put (forest_layers.h).
  const bool camera_still = forest_layers_.note_frame(d);
  // Over a kept frame the rays come as a reduced layer added to it (ray_layer.h).
  bool kept = false, rays_drawn = false;
  if (forest_layers_.picture_fits(d)) {
    const Texture* layer = nullptr;
    if (rays_enabled_) {
      Matrix4 view;
      d.get_transform(D3DTS_VIEW, view);
      const Vec3 eye = transform_point(Vec3(0.0f, 0.0f, 0.0f), matrix_inverse(view));
      layer = ray_layer_.draw(d, light_rays_, probe_, light_rays_.pass_between(eye, web_centre_in_world()));
    }
    kept = forest_layers_.draw_kept(d, layer, rays_drawn);
    if (layer != nullptr && !rays_drawn) ray_layer_.forget();
  }
  if (kept) {
    d.set_transform(D3DTS_WORLD, saved_world);
    // Drawing the rays' layer left its own blending behind: the forest is
    // blended as in a frame drawn in full, whether or not the layer was
    // drawn this frame.
    d.set_render_state(D3DRS_ALPHABLENDENABLE, 1);
    d.set_render_state(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d.set_render_state(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  } else {
    draw_background(d);
  }
  mark("background");
  d.set_render_state(D3DRS_ALPHATESTENABLE, 1);
  d.set_render_state(D3DRS_ALPHAREF, kForestAlphaReference);
  d.set_render_state(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  // The live parts drawn over the kept frame take the rays' layer under
  // them too, as the rays drawn in full after them would light them.
  const bool live_layer = rays_drawn && ray_layer_.near_texture() != nullptr;
  if (live_layer) d.set_screen_layer(ray_layer_.near_texture());
  if (forest_layers_.split()) {
    forest_.update_frame_matrices(saved_world);
    if (!kept) {
      forest_layers_.draw_still(d);
      if (camera_still) {
        forest_layers_.keep_picture(d);
        if (forest_layers_.has_device_copy())
          ray_layer_.prepare(d, forest_layers_);
        else
          ray_layer_.forget();
      }
    }
    if ((hidden_parts_ & kPartLiveForest) == 0) forest_layers_.draw_live(d);
  } else {
    forest_.draw();
  }
  mark("forest");
  d.set_render_state(D3DRS_ALPHABLENDENABLE, 0);
  d.set_render_state(D3DRS_ALPHATESTENABLE, 0);
  d.set_render_state(D3DRS_SPECULARENABLE, 1);

  // The spider comes first in the list, then the insects.
  std::uint32_t part = kPartSpider;
  for (SceneObject* object : animated_objects_) {
    if ((hidden_parts_ & part) == 0) object->draw();
    part <<= 1;
    if (object == spider_.get()) mark("spider");
  }
  if (live_layer) d.set_screen_layer(nullptr);
  mark("creatures");
  if (rays_enabled_ && !rays_drawn) light_rays_.draw(probe_);
  web_draw_.draw(cobweb_, ribbons_);
  // The thread in the spider's hand is one of the web's threads: drawn with
  // them, after the rays, it looks like them in every frame.
  if ((hidden_parts_ & kPartSpider) == 0) spider_->draw_laying_thread();
  mark("web");
  drops_.draw(d);
  mark("drops");
  d.set_transform(D3DTS_WORLD, saved_world);
  return S_OK;
}

}  // namespace mossvale
