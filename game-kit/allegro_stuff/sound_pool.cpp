// sound_pool.cpp: reclaiming and reserving slots, plays, updates, pause and resume.
#include "sound_pool.h"

#include <memory>
#include <stdexcept>

namespace {
constexpr int default_slots = 100;
// A script passing 2^31 - 1 would ask for hundreds of gigabytes.
constexpr int max_slots = 100000;

// Zero and negative counts fall back to 100 slots, and 100000 is still accepted, while 100001
// throws before any slot is allocated.
int checked_slot_count(int n) {
    if (n > max_slots)
        throw std::length_error("a sound pool holds at most 100000 sounds");
    return n > 0 ? n : default_slots;
}

// A one-shot sound that has finished (a paused one is kept): its slot is free.
bool finished(const sound_pool_item& item) {
    // A null sound is ruled out before it is asked anything. A sound that is not active does not
    // count as finished, so clean_unused leaves it alone, though reserve_slot may still take its
    // slot.
    return !item.persistent && !item.looping && item.s && item.s->get_active() && !item.s->is_playing() && !item.paused;
}
} // namespace

sound_pool::sound_pool() : sound_pool(default_slots) {}

// The initialisers run in the order the members are declared, so numberofitems must stay declared
// before items: the vector takes its size from the count already checked. The index loops rely on
// the two being equal.
sound_pool::sound_pool(int n)
    : max_distance(0), pan_step(1), volume_step(1), behind_pitch_decrease(0.5f), behind_volume_decrease(5),
      above_pitch(5), last_listener_x(0), last_listener_y(0), last_listener_z(0), last_listener_angle(0),
      numberofitems(checked_slot_count(n)), items(static_cast<std::size_t>(numberofitems)) {}

sound_pool::~sound_pool() = default;

// A slot is in use exactly when it holds a sound. The range test comes first because the index
// would otherwise reach outside the vector: with 100 slots, -1 and 100 are refused without
// touching items.
bool sound_pool::verify_slot(int slot) {
    return slot >= 0 && slot < numberofitems && items[static_cast<std::size_t>(slot)].s != nullptr;
}

// reserve_slot could take these slots anyway, but it stops at the first one that suits. This pass
// lets go of every finished sound before a play, not just the one about to be replaced.
void sound_pool::clean_unused() {
    for (auto& item : items) {
        if (finished(item))
            item.reset();
    }
}

// A paused one-shot sound is not playing, so its slot may be taken here.
int sound_pool::reserve_slot() {
    for (int i = 0; i < numberofitems; ++i) {
        auto& item = items[static_cast<std::size_t>(i)];
        // Persistent and looping slots are passed over even when silent, so they stay taken until
        // they are destroyed. Reuse after that depends on reset() clearing both flags.
        if (item.persistent || item.looping)
            continue;
        if (!item.s || !item.s->get_active() || !item.s->is_playing()) {
            // The reset wipes the previous sound's settings, since a play does not fill in every
            // field. The new sound makes the slot count as used from here on, so a caller that
            // then gives up must reset it again.
            item.reset();
            item.s = std::make_unique<sound>();
            return i;
        }
    }
    return -1;
}

// The listener is kept as doubles and cut to whole units here, at each use. A slot changed between
// listener updates is therefore placed against the last recorded position.
void sound_pool::update_slot(sound_pool_item& item) {
    item.update(truncate_units(last_listener_x), truncate_units(last_listener_y), truncate_units(last_listener_z),
                last_listener_angle, truncate_units(max_distance));
}

// A play overwrites the coordinates its form has and leaves the others as they were: one_d changes
// x alone, two_d leaves z.
void sound_pool::record_listener(const placement& p) {
    last_listener_x = p.listener_x;
    if (p.dims == form::one_d)
        return;
    last_listener_y = p.listener_y;
    last_listener_angle = p.listener_angle;
    if (p.dims == form::three_d)
        last_listener_z = p.listener_z;
}

// The common path of the positioned plays: free finished slots, reserve one, fill it in, test the
// distance, load, place, then play. After the reservation, the exits that return -1 or -2 reset
// the slot, or it would stay taken by a sound that never starts.
int sound_pool::play_positioned(const std::string& filename, const placement& p) {
    clean_unused();
    int slot = reserve_slot();
    if (slot < 0)
        return -1;
    auto& item = items[static_cast<std::size_t>(slot)];
    bool one_d = p.dims == form::one_d;
    item.filename = filename;
    item.x = truncate_units(p.sound_x);
    // Axes the form does not have are set to 0 here and for the listener below, so both sides
    // agree on them and they add nothing to the distance.
    item.y = one_d ? 0 : truncate_units(p.sound_y);
    item.z = p.dims == form::three_d ? truncate_units(p.sound_z) : 0;
    item.looping = p.looping;
    item.pan_step = pan_step;
    item.volume_step = volume_step;
    item.behind_pitch_decrease = one_d ? 0 : behind_pitch_decrease;
    item.behind_volume_decrease = behind_volume_decrease;
    item.above_pitch = above_pitch;
    item.start_pan = p.start_pan;
    item.start_volume = p.start_volume;
    item.start_pitch = p.start_pitch;
    item.left_range = truncate_units(p.left_range);
    item.right_range = truncate_units(p.right_range);
    item.backward_range = one_d ? 0 : truncate_units(p.backward_range);
    item.forward_range = one_d ? 0 : truncate_units(p.forward_range);
    item.up_range = p.dims == form::three_d ? truncate_units(p.up_range) : 0;
    item.down_range = p.dims == form::three_d ? truncate_units(p.down_range) : 0;
    // This is set for one_d as well: a line is treated as a plane whose y and depth ranges are 0.
    item.is_2d = true;
    item.is_3d = p.dims == form::three_d;
    item.persistent = p.persistent;

    int lx = truncate_units(p.listener_x);
    int ly = one_d ? 0 : truncate_units(p.listener_y);
    int lz = p.dims == form::three_d ? truncate_units(p.listener_z) : 0;
    double angle = one_d ? 0 : p.listener_angle;
    // The distance is tested before loading, so a sound out of reach costs no decoding. With
    // max_distance 20 and a total distance of 30, a one-shot gives -2 and frees its slot, while a
    // looping sound keeps the slot and returns its number. With max_distance 0 the test is
    // skipped.
    if (max_distance > 0 && item.get_total_distance(lx, ly, lz) > max_distance) {
        if (!p.looping) {
            item.reset();
            return -2;
        }
        // Starts on the first update that finds the listener within reach.
        record_listener(p);
        item.update(lx, ly, lz, angle, truncate_units(max_distance));
        return slot;
    }
    item.s->load(filename, "default");
    // The result of load is not used; the sound's active state decides whether the file was
    // loaded. A failed play leaves the recorded listener unchanged.
    if (!item.s->get_active()) {
        item.reset();
        return -1;
    }
    record_listener(p);
    // The slot is placed before play() so that the sound is not first heard with the pan, gain and
    // pitch of a new sound.
    item.update(lx, ly, lz, angle, truncate_units(max_distance));
    if (p.looping)
        item.s->set_loop(true);
    item.s->play();
    return slot;
}

// The defaults are centre pan, 0 dB, 100 percent pitch, and a slot that is not persistent.
int sound_pool::play_stationary(std::string filename, bool looping) {
    return play_stationary_extended(filename, looping, 0, 0, 100, false);
}

// Follows the steps of play_positioned without a position: there is no distance test, so -2 is
// never returned, and the recorded listener is not touched.
int sound_pool::play_stationary_extended(std::string filename, bool looping, double start_pan, double start_volume,
                                         double start_pitch, bool persistent) {
    clean_unused();
    int slot = reserve_slot();
    if (slot < 0)
        return -1;
    auto& item = items[static_cast<std::size_t>(slot)];
    item.filename = filename;
    item.looping = looping;
    item.stationary = true;
    item.start_pan = static_cast<float>(start_pan);
    item.start_volume = static_cast<float>(start_volume);
    item.start_pitch = static_cast<float>(start_pitch);
    item.persistent = persistent;
    item.s->load(filename, "default");
    if (!item.s->get_active()) {
        item.reset();
        return -1;
    }
    // The sound was newly made by reserve_slot, so a centre pan need not be sent. Gain ends at 0
    // dB, so only a negative start volume is passed on.
    if (item.start_pan != 0)
        item.s->set_pan(item.start_pan);
    if (item.start_volume < 0)
        item.s->set_gain(item.start_volume);
    item.s->set_pitch(item.start_pitch);
    if (looping)
        item.s->set_loop(true);
    item.s->play();
    return slot;
}

int sound_pool::play_1d(std::string filename, double listener_x, double sound_x, bool looping) {
    return play_extended_1d(filename, listener_x, sound_x, 0, 0, looping, 0, 0, 100, false);
}

int sound_pool::play_extended_1d(std::string filename, double listener_x, double sound_x, double left_range,
                                 double right_range, bool looping, double start_pan, double start_volume,
                                 double start_pitch, bool persistent) {
    // The values are matched to the fields of placement by position. Most neighbours are doubles,
    // so two swapped ones would still compile. The casts are required, since braces do not allow a
    // double variable to narrow to float.
    placement p{form::one_d,
                listener_x,
                0,
                0,
                0,
                sound_x,
                0,
                0,
                left_range,
                right_range,
                0,
                0,
                0,
                0,
                looping,
                static_cast<float>(start_pan),
                static_cast<float>(start_volume),
                static_cast<float>(start_pitch),
                persistent};
    return play_positioned(filename, p);
}

int sound_pool::play_2d(std::string filename, double listener_x, double listener_y, double listener_angle,
                        double sound_x, double sound_y, bool looping) {
    return play_extended_2d(filename, listener_x, listener_y, listener_angle, sound_x, sound_y, 0, 0, 0, 0, looping, 0,
                            0, 100, false);
}

int sound_pool::play_extended_2d(std::string filename, double listener_x, double listener_y, double listener_angle,
                                 double sound_x, double sound_y, double left_range, double right_range,
                                 double backward_range, double forward_range, bool looping, float start_pan,
                                 float start_volume, float start_pitch, bool persistent) {
    // The zeros stand for the listener's z, the sound's z and the up and down ranges, in the field
    // order of placement.
    placement p{form::two_d,    listener_x,    listener_y,  0,          listener_angle,
                sound_x,        sound_y,       0,           left_range, right_range,
                backward_range, forward_range, 0,           0,          looping,
                start_pan,      start_volume,  start_pitch, persistent};
    return play_positioned(filename, p);
}

int sound_pool::play_3d(std::string filename, double listener_x, double listener_y, double listener_z,
                        double listener_angle, double sound_x, double sound_y, double sound_z, bool looping) {
    return play_extended_3d(filename, listener_x, listener_y, listener_z, listener_angle, sound_x, sound_y, sound_z, 0,
                            0, 0, 0, 0, 0, looping, 0, 0, 100, false);
}

int sound_pool::play_extended_3d(std::string filename, double listener_x, double listener_y, double listener_z,
                                 double listener_angle, double sound_x, double sound_y, double sound_z,
                                 double left_range, double right_range, double backward_range, double forward_range,
                                 double up_range, double down_range, bool looping, float start_pan, float start_volume,
                                 float start_pitch, bool persistent) {
    // Every field comes from the caller here; the order must still follow the declaration of
    // placement.
    placement p{form::three_d, listener_x, listener_y,   listener_z,     listener_angle, sound_x,  sound_y,
                sound_z,       left_range, right_range,  backward_range, forward_range,  up_range, down_range,
                looping,       start_pan,  start_volume, start_pitch,    persistent};
    return play_positioned(filename, p);
}

// A looping slot counts as active even while silent, for instance when paused or out of reach. A
// paused one-shot does not, because its sound is not playing.
bool sound_pool::sound_is_active(int slot) {
    if (!verify_slot(slot))
        return false;
    auto& item = items[static_cast<std::size_t>(slot)];
    return item.looping || item.s->is_playing();
}

// sound_is_active has already checked the slot, so the index is valid by the time the right side
// runs. A silent looping slot gives false here.
bool sound_pool::sound_is_playing(int slot) {
    return sound_is_active(slot) && items[static_cast<std::size_t>(slot)].s->is_playing();
}

// A one-shot must be playing to be paused, but a looping slot can be paused while silent. A second
// pause returns false. The flag keeps finished() from treating the silent one-shot as done.
bool sound_pool::pause_sound(int slot) {
    if (!sound_is_active(slot))
        return false;
    auto& item = items[static_cast<std::size_t>(slot)];
    if (item.paused)
        return false;
    item.paused = true;
    item.s->pause();
    return true;
}

bool sound_pool::resume_sound(int slot) {
    // This checks with verify_slot rather than sound_is_active, which would refuse a paused
    // one-shot because it is not playing.
    if (!verify_slot(slot))
        return false;
    auto& item = items[static_cast<std::size_t>(slot)];
    if (!item.paused)
        return false;
    // Cleared before update_slot, so that the update sees the slot as no longer paused.
    item.paused = false;
    if (max_distance > 0 && item.get_total_distance(truncate_units(last_listener_x), truncate_units(last_listener_y),
                                                    truncate_units(last_listener_z)) > max_distance) {
        // Out of reach, the loaded sound is swapped for an empty one, which drops its paused
        // position. The slot still holds a sound and stays valid, and the call returns true
        // although nothing is heard.
        if (item.s->get_active())
            item.s = std::make_unique<sound>();
        return true;
    }
    update_slot(item);
    // The update may already have started a looping sound, so play() is called only if it is still
    // silent. Looping is set again first, as the sound object may not be the one that was paused.
    if (item.s && !item.s->is_playing()) {
        if (item.looping)
            item.s->set_loop(true);
        item.s->play();
    }
    return true;
}

void sound_pool::pause_all() {
    for (int i = 0; i < numberofitems; ++i)
        pause_sound(i);
}

// Slots paused one by one through pause_sound are resumed too, since nothing records which call
// paused them.
void sound_pool::resume_all() {
    for (int i = 0; i < numberofitems; ++i)
        resume_sound(i);
}

// Persistent and looping slots are freed as well. The slot is empty afterwards, so a second call
// with the same number returns false.
bool sound_pool::destroy_sound(int slot) {
    if (!verify_slot(slot))
        return false;
    items[static_cast<std::size_t>(slot)].reset();
    return true;
}

void sound_pool::destroy_all() {
    for (auto& item : items)
        item.reset();
}

// The missing axes and the angle are recorded as 0, replacing values left by an earlier 2D or 3D
// update.
void sound_pool::update_listener_1d(double listener_x) { update_listener_3d(listener_x, 0, 0, 0); }

void sound_pool::update_listener_2d(double listener_x, double listener_y, double listener_angle) {
    update_listener_3d(listener_x, listener_y, 0, listener_angle);
}

void sound_pool::update_listener_3d(double listener_x, double listener_y, double listener_z, double listener_angle) {
    // Recorded untruncated for later calls that update a single slot or resume one, which have no
    // listener of their own to work with.
    last_listener_x = listener_x;
    last_listener_y = listener_y;
    last_listener_z = listener_z;
    last_listener_angle = listener_angle;
    int lx = truncate_units(listener_x);
    int ly = truncate_units(listener_y);
    int lz = truncate_units(listener_z);
    int limit = truncate_units(max_distance);
    // One pass: finished one-shot slots are freed on the way.
    for (auto& item : items) {
        if (finished(item))
            item.reset();
        else
            item.update(lx, ly, lz, listener_angle, limit);
    }
}

bool sound_pool::update_sound_1d(int slot, double x) { return update_sound_3d(slot, x, 0, 0); }

// The missing z becomes 0, so using this on a sound placed in space moves it to height 0.
bool sound_pool::update_sound_2d(int slot, double x, double y) { return update_sound_3d(slot, x, y, 0); }

bool sound_pool::update_sound_3d(int slot, double x, double y, double z) {
    if (!verify_slot(slot))
        return false;
    auto& item = items[static_cast<std::size_t>(slot)];
    item.x = truncate_units(x);
    item.y = truncate_units(y);
    item.z = truncate_units(z);
    // Applies the move at once against the last recorded listener, without waiting for the next
    // listener update.
    update_slot(item);
    return true;
}

// The four ranges not given are set to 0, not kept.
bool sound_pool::update_sound_range_1d(int slot, double left_range, double right_range) {
    return update_sound_range_3d(slot, left_range, right_range, 0, 0, 0, 0);
}

bool sound_pool::update_sound_range_2d(int slot, double left_range, double right_range, double backward_range,
                                       double forward_range) {
    return update_sound_range_3d(slot, left_range, right_range, backward_range, forward_range, 0, 0);
}

// All six ranges are replaced together and the slot is placed again at once.
bool sound_pool::update_sound_range_3d(int slot, double left_range, double right_range, double backward_range,
                                       double forward_range, double up_range, double down_range) {
    if (!verify_slot(slot))
        return false;
    auto& item = items[static_cast<std::size_t>(slot)];
    item.left_range = truncate_units(left_range);
    item.right_range = truncate_units(right_range);
    item.backward_range = truncate_units(backward_range);
    item.forward_range = truncate_units(forward_range);
    item.up_range = truncate_units(up_range);
    item.down_range = truncate_units(down_range);
    update_slot(item);
    return true;
}

bool sound_pool::update_sound_start_values(int slot, float start_pan, float start_volume, float start_pitch) {
    if (!verify_slot(slot))
        return false;
    auto& item = items[static_cast<std::size_t>(slot)];
    item.start_pan = start_pan;
    item.start_volume = start_volume;
    item.start_pitch = start_pitch;
    update_slot(item);
    // A stationary sound gets its values directly. Unlike at the start of a play, zeros are sent
    // too: going from pan -30 to 0 has to undo the earlier pan.
    if (item.stationary && item.s) {
        item.s->set_pan(start_pan);
        item.s->set_gain(start_volume);
        item.s->set_pitch(start_pitch);
    }
    return true;
}
