// The in-memory DirectDraw: references and when objects go, the surface's pitch and locks, the
// hook on each present with what it can see, and the display mode's rules.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/memory/direct_draw.h"

namespace {

// Counts objects of the three test classes that have been built but not yet destroyed. Each
// constructor adds one and each destructor takes one away, so 0 means the direct_draw, its surface
// and every palette are gone. SetUp resets it for each test.
int live = 0;

// One record for each call of the surface's presented hook, taken at the moment of the call.
struct Present {
    bool pixels_changed;
    std::vector<BYTE> bytes;
    std::array<BYTE, 3> first_entry; // the attached palette's entry 0, or 255s for none
};
// Filled by watched_surface::presented and emptied in SetUp.
std::vector<Present> presents;

// The destructor is private, so no outside code can delete a palette directly; it ends through its
// base, which keeps live accurate.
class counted_palette final : public memory::palette {
  public:
    explicit counted_palette(const PALETTEENTRY* table) : memory::palette(table) { ++live; }

  private:
    ~counted_palette() override { --live; }
};

class watched_surface final : public memory::surface {
  public:
    // 704 is the pitch that Lock reports for the 640-wide mode, so each row has 64 bytes past its
    // pixels. 0xCD is the byte the pixels start as, which the present test reads back.
    watched_surface() : memory::surface(704, 0xCD) { ++live; }

  private:
    ~watched_surface() override { --live; }
    // Copies the pixels and the attached palette's entry 0 at once, so later writes or palette
    // changes don't alter earlier records. Palettes made by Palette() have entry 0 set to (red, 0,
    // 0), so 255s can't be mistaken for one of them.
    void presented(bool pixels_changed) override {
        const memory::palette* p = attached();
        presents.push_back(
            Present{pixels_changed, bytes(),
                    p ? std::array<BYTE, 3>{p->entries()[0].peRed, p->entries()[0].peGreen,
                                            p->entries()[0].peBlue}
                      : std::array<BYTE, 3>{255, 255, 255}});
    }
};

// Overriding the two factories makes CreateSurface and CreatePalette hand out counted objects, so
// live sees them.
class test_direct_draw final : public memory::direct_draw {
  public:
    test_direct_draw() { ++live; }

  private:
    ~test_direct_draw() override { --live; }
    memory::surface* make_surface() override { return new watched_surface(); }
    memory::palette* make_palette(const PALETTEENTRY* table) override {
        return new counted_palette(table);
    }
};

// A non-null handle, because SetCooperativeLevel refuses a NULL window, as the mode test shows.
const HWND kWindow = reinterpret_cast<HWND>(uintptr_t{3});

class MemoryDirectDraw : public testing::Test {
  protected:
    void SetUp() override {
        live = 0;
        presents.clear();
        dd = new test_direct_draw();
        // The exclusive level must come before the mode; the mode test shows SetDisplayMode
        // failing with DDERR_NOEXCLUSIVEMODE without it. After SetUp, live is 2: the direct_draw
        // and the surface.
        ASSERT_EQ(dd->SetCooperativeLevel(kWindow, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
        ASSERT_EQ(dd->SetDisplayMode(640, 480, 8), DD_OK);
        DDSURFACEDESC desc;
        std::memset(&desc, 0, sizeof desc);
        // Lock refuses a descriptor whose dwSize is zero, as the lock test shows.
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        ASSERT_EQ(dd->CreateSurface(&desc, &surface, NULL), DD_OK);
    }

    // Makes an all-zero 256-entry table with only entry 0's red set. The caller holds the one
    // reference returned.
    LPDIRECTDRAWPALETTE Palette(BYTE red) {
        std::array<PALETTEENTRY, 256> entries{};
        entries[0].peRed = red;
        LPDIRECTDRAWPALETTE p = NULL;
        EXPECT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries.data(), &p, NULL),
                  DD_OK);
        return p;
    }

    LPDIRECTDRAW dd = NULL;
    LPDIRECTDRAWSURFACE surface = NULL;
};

// live goes from 3 (direct_draw, surface, first) to 4 when second is made, then back to 3 when
// SetPalette(second) drops first. Releasing the surface frees second too, leaving only the
// direct_draw.
TEST_F(MemoryDirectDraw, APaletteLivesWhileTheProgramOrTheSurfaceHoldsIt) {
    LPDIRECTDRAWPALETTE first = Palette(10);
    ASSERT_EQ(surface->SetPalette(first), DD_OK);
    EXPECT_EQ(first->Release(), 1u) << "the surface still holds it";
    EXPECT_EQ(live, 3);
    LPDIRECTDRAWPALETTE second = Palette(20);
    ASSERT_EQ(surface->SetPalette(second), DD_OK);
    EXPECT_EQ(live, 3) << "the first went when the surface let it go";
    EXPECT_EQ(second->Release(), 1u);
    EXPECT_EQ(surface->Release(), 0u);
    EXPECT_EQ(live, 1) << "the surface took its palette with it";
    EXPECT_EQ(dd->Release(), 0u);
    EXPECT_EQ(live, 0);
}

TEST_F(MemoryDirectDraw, EveryUnlockAndSetPalettePresentsWhatTheHookCanSee) {
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    ASSERT_EQ(surface->Lock(NULL, &desc, DDLOCK_WAIT, NULL), DD_OK);
    EXPECT_EQ(desc.lPitch, 704);
    EXPECT_EQ(desc.dwWidth, 640u);
    EXPECT_EQ(desc.dwHeight, 480u);
    auto* bytes = static_cast<BYTE*>(desc.lpSurface);
    EXPECT_EQ(bytes[0], 0xCD) << "the fill";
    // The last pixel is at 704 × 479 + 639, which lies inside the 704 × 480 bytes the hook copies.
    bytes[704 * 479 + 639] = 7;
    EXPECT_TRUE(presents.empty()) << "a lock presents nothing";
    ASSERT_EQ(surface->Unlock(NULL), DD_OK);
    ASSERT_EQ(presents.size(), 1u);
    EXPECT_TRUE(presents[0].pixels_changed);
    EXPECT_EQ(presents[0].bytes.size(), 704u * 480u);
    EXPECT_EQ(presents[0].bytes[704 * 479 + 639], 7);
    EXPECT_EQ(presents[0].first_entry, (std::array<BYTE, 3>{255, 255, 255})) << "no palette yet";

    LPDIRECTDRAWPALETTE p = Palette(42);
    // Attaching a palette presents without a pixel change, and the hook already sees the new entry
    // 0. Detaching with NULL presents again with no palette.
    ASSERT_EQ(surface->SetPalette(p), DD_OK);
    ASSERT_EQ(presents.size(), 2u);
    EXPECT_FALSE(presents[1].pixels_changed);
    EXPECT_EQ(presents[1].first_entry, (std::array<BYTE, 3>{42, 0, 0}));
    ASSERT_EQ(surface->SetPalette(NULL), DD_OK);
    ASSERT_EQ(presents.size(), 3u);
    EXPECT_EQ(presents[2].first_entry, (std::array<BYTE, 3>{255, 255, 255}));
    // The surface dropped its hold on p at SetPalette(NULL), so this release and the two below
    // bring live to 0.
    p->Release();
    surface->Release();
    dd->Release();
    EXPECT_EQ(live, 0);
}

TEST_F(MemoryDirectDraw, LocksPairWithUnlocksAndARectangleStartsWhereItSays) {
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    // The locked pointer starts at row 2, column 10, that is 2 × 704 + 10 = 1418 bytes into the
    // surface.
    RECT r = {10, 2, 20, 5};
    ASSERT_EQ(surface->Lock(&r, &desc, DDLOCK_WAIT, NULL), DD_OK);
    auto* at = static_cast<BYTE*>(desc.lpSurface);
    DDSURFACEDESC again = desc;
    // A second lock while the first is held is refused, and the first lock stays in place.
    EXPECT_EQ(surface->Lock(NULL, &again, DDLOCK_WAIT, NULL), DDERR_SURFACEBUSY);
    *at = 9;
    ASSERT_EQ(surface->Unlock(NULL), DD_OK);
    // A second unlock is refused and presents nothing, so only one present is recorded.
    EXPECT_EQ(surface->Unlock(NULL), DDERR_NOTLOCKED);
    ASSERT_EQ(presents.size(), 1u);
    EXPECT_EQ(presents[0].bytes[2 * 704 + 10], 9);

    // A right edge of 641 is past the 640-pixel width.
    RECT outside = {600, 0, 641, 10};
    EXPECT_EQ(surface->Lock(&outside, &desc, DDLOCK_WAIT, NULL), DDERR_INVALIDPARAMS);
    DDSURFACEDESC unsized;
    std::memset(&unsized, 0, sizeof unsized);
    EXPECT_EQ(surface->Lock(NULL, &unsized, DDLOCK_WAIT, NULL), DDERR_INVALIDPARAMS);
    // Refused locks present nothing.
    EXPECT_EQ(presents.size(), 1u);
    surface->Release();
    dd->Release();
}

TEST_F(MemoryDirectDraw, TheModeIsOnly640By480By8AndOnlyForTheExclusiveOwner) {
    // other is a separate instance without the exclusive level, so it may not set the mode.
    LPDIRECTDRAW other = new test_direct_draw();
    EXPECT_EQ(other->SetDisplayMode(640, 480, 8), DDERR_NOEXCLUSIVEMODE);
    EXPECT_EQ(other->SetCooperativeLevel(NULL, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN),
              DDERR_INVALIDPARAMS);
    ASSERT_EQ(other->SetCooperativeLevel(kWindow, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    EXPECT_EQ(other->SetDisplayMode(800, 600, 8), DDERR_UNSUPPORTED);
    EXPECT_EQ(other->SetDisplayMode(640, 480, 16), DDERR_UNSUPPORTED);
    // mode_set is not part of the DirectDraw interface, so the test casts back to the class it
    // built.
    auto* memory_other = static_cast<memory::direct_draw*>(other);
    EXPECT_FALSE(memory_other->mode_set());
    ASSERT_EQ(other->SetDisplayMode(640, 480, 8), DD_OK);
    EXPECT_TRUE(memory_other->mode_set());
    ASSERT_EQ(other->RestoreDisplayMode(), DD_OK);
    EXPECT_FALSE(memory_other->mode_set());
    // This ends other, so live is back to what SetUp left.
    other->Release();

    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    LPDIRECTDRAWSURFACE s = NULL;
    // Without DDSCAPS_PRIMARYSURFACE the request is refused, and the out pointer is set to null.
    EXPECT_EQ(dd->CreateSurface(&desc, &s, NULL), DDERR_UNSUPPORTED) << "only the primary";
    EXPECT_EQ(s, nullptr);
    // Seeding a non-null value lets the check below prove that the failed call wrote null.
    LPDIRECTDRAWPALETTE p = reinterpret_cast<LPDIRECTDRAWPALETTE>(uintptr_t{1});
    EXPECT_EQ(dd->CreatePalette(DDPCAPS_8BIT, NULL, &p, NULL), DDERR_INVALIDPARAMS);
    EXPECT_EQ(p, nullptr) << "a failed call clears the result";
    // live reaching 0 shows the refused calls left no object behind.
    surface->Release();
    dd->Release();
    EXPECT_EQ(live, 0);
}

} // namespace
