// Each gallery pair rendered by tesmorel-render against its reference picture under references/.
// A pair changed on purpose gets a new reference from tests/gallery/remake-references.
#include "console_text.h"
#include "gallery_support.h"
#include "picture_tolerance.h"
#include "rgb_picture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Only the parameter is carried: each instance of the test is one pair of the list
// readGalleryPairs gives.
class GalleryReference : public ::testing::TestWithParam<GalleryPair> {};

TEST_P(GalleryReference, RendersLikeItsReference)
{
    const GalleryPair& pair = GetParam();
    const Image reference = readPicture(referencePath(pair.name));
    // An empty picture is taken as no reference at all, and the assertion stops the test before
    // the renderer is started.
    ASSERT_FALSE(reference.empty()) << "no reference picture " << referencePath(pair.name);

    const std::string picture = scratchPicturePath(pair.name);
    std::vector<std::string> arguments = {pair.name, "-o", picture};
    // The pair's own options go after the output, so each pair renders with the settings the
    // gallery lists for it.
    arguments.insert(arguments.end(), pair.options.begin(), pair.options.end());
    const ChildResult result = runRenderer(arguments);
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    // Every pair of the gallery builds with empty logs, and its textures load.
    EXPECT_NE(result.out.find(CLEAN_REPORT_TEXT), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("Could not"), std::string::npos) << result.out;

    const Image rendered = readPicture(picture);
    // The scratch picture is removed before any comparison is asserted, so a failing check below
    // leaves no file behind.
    std::remove(picture.c_str());
    // Two figures come back for one tolerance: the share of pixels within it and the single
    // largest difference. Checking both fails a few wildly wrong pixels even when the share is
    // high, and widespread drift even when no pixel is far off.
    const PictureDifference difference = comparePictures(rendered, reference, PIXEL_TOLERANCE);
    // Different sizes end the test here; the other figures are not looked at.
    ASSERT_TRUE(difference.sameSize) << rendered.width << "x" << rendered.height << " against "
                                     << reference.width << "x" << reference.height;
    // Each message prints the other figure, so one failing line shows both.
    EXPECT_GE(difference.shareWithinTolerance, SHARE_WITHIN_TOLERANCE)
        << "largest difference " << difference.largestDifference;
    EXPECT_LE(difference.largestDifference, LARGEST_DIFFERENCE)
        << "share within tolerance " << difference.shareWithinTolerance;
    // Closeness to the reference alone would pass a picture that shows nothing if its reference
    // were blank too.
    EXPECT_TRUE(showsSomething(rendered));
}

// Instances are named after their pairs, so a pair's name must be one gtest takes as a test name:
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Gallery, GalleryReference, ::testing::ValuesIn(readGalleryPairs()),
                         [](const ::testing::TestParamInfo<GalleryPair>& named) { return named.param.name; });

} // namespace

namespace {

// The tolerance is no blanket: wobble drawn a moment after its reference frame (Time 0.02 later)
// must not pass for it.
TEST(GalleryReference, ANearbyFrameDoesNotPass)
{
    const std::vector<GalleryPair> pairs = readGalleryPairs();
    const auto wobble = std::find_if(pairs.begin(), pairs.end(), [](const GalleryPair& p) { return p.name == "wobble"; });
    // Without a wobble pair this fails rather than passing without having checked anything.
    ASSERT_NE(wobble, pairs.end());
    std::vector<std::string> arguments = {wobble->name};
    // The arguments are built from wobble's own options, so the time is the only setting that
    // differs from the reference run.
    arguments.insert(arguments.end(), wobble->options.begin(), wobble->options.end());
    const auto time = std::find(arguments.begin(), arguments.end(), "--time");
    // The value after --time is moved 0.02 later: a listed 1.5 becomes "1.520000", as
    // std::to_string writes it.
    ASSERT_NE(time, arguments.end());
    *(time + 1) = std::to_string(std::stod(*(time + 1)) + 0.02);

    // A name of its own, kept apart from the picture the parameterized wobble instance writes.
    const std::string picture = scratchPicturePath("wobble-later");
    arguments.insert(arguments.end(), {"-o", picture});
    const ChildResult result = runRenderer(arguments);
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    const Image later = readPicture(picture);
    std::remove(picture.c_str());
    const PictureDifference difference = comparePictures(later, readPicture(referencePath("wobble")), PIXEL_TOLERANCE);
    ASSERT_TRUE(difference.sameSize);
    // The whole pass condition of the gallery test is negated: this fails only when both the share
    // and the largest difference would pass, so either one failing is enough.
    EXPECT_FALSE(difference.shareWithinTolerance >= SHARE_WITHIN_TOLERANCE
                 && difference.largestDifference <= LARGEST_DIFFERENCE)
        << "share within tolerance " << difference.shareWithinTolerance << ", largest difference "
        << difference.largestDifference;
}

} // namespace
