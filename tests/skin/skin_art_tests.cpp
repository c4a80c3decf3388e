// Runs the skin-picture renderer as the build does and checks what lands in the package folder.
#include <gtest/gtest.h>

#include <cairo.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every picture the windows use, with its size at scale 1.
struct ExpectedImage {
    // Relative to the output folder, and the name of the scale 1 file; scaledPath() derives the
    // scale 2 name from it.
    const char* path;
    int width;
    int height;
};

// The first test compares the whole output folder with this table, so a picture added to or
// dropped from the renderer needs the same change here. The 25 rows stand for 50 files, one per
// scale.
constexpr ExpectedImage ExpectedImages[] = {
    {"common/shadow2.png", 64, 64},
    {"common/loading.png", 64, 64},
    {"common/vscrollbar.png", 24, 100},
    {"common/hscrollbar.png", 64, 24},
    {"preview/closebtn.png", 30, 30},
    {"preview/closebtn-h.png", 30, 30},
    {"preview/closebtn-p.png", 30, 30},
    {"preview/maxbtn.png", 30, 30},
    {"preview/maxbtn-h.png", 30, 30},
    {"preview/restorebtn.png", 30, 30},
    {"preview/restorebtn-h.png", 30, 30},
    {"preview/pause.png", 18, 18},
    {"preview/Play.png", 18, 18},
    {"preview/Back.png", 11, 8},
    {"preview/advance.png", 11, 8},
    {"preview/prog-bk.png", 8, 4},
    {"preview/prog.png", 8, 4},
    {"preview/dot.png", 4, 4},
    {"preview/voice.png", 12, 10},
    {"preview/voice-mute.png", 12, 10},
    {"preview/recoverBtn-n.png", 120, 36},
    {"preview/recoverBtn-h.png", 120, 36},
    {"preview/preview_failed.png", 181, 118},
    {"preview/preview_toobig_2g.png", 181, 118},
    {"preview/rebroadcast.png", 45, 45},
};

// Owns a fresh folder for as long as the object lives. An empty path() means that it could not be
// made, so tests assert on that before they use it.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp writes the chosen name over the six X characters in place, so the pattern must
        // be a writable string; path_ takes it only on success.
        std::string pattern = (fs::temp_directory_path() / "skin-art-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!path_.empty()) {
            // The error_code overload reports a failed removal through its argument instead of
            // throwing out of the destructor.
            fs::remove_all(path_, ignored);
        }
    }
    // A copy would remove the folder while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Runs the renderer with the given arguments and returns its exit status (-1 if it did not exit).
int runRenderer(const std::vector<std::string>& arguments)
{
    const pid_t child = fork();
    if (child == 0) {
        // execv takes non-const pointers, hence the casts. They point into strings the child has
        // its own copy of after fork, valid until execv replaces the process.
        std::vector<char*> argv{const_cast<char*>(MOVIRA_RENDER_SKIN_IMAGES)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves out the exit handlers and the buffered
        // output inherited from the test program, and 127 differs from the statuses 0, 1 and 2 the
        // tests expect.
        _exit(127);
    }
    int status = 0;
    // A renderer ended by a signal also gives -1, so a crash can't pass for one of the expected
    // statuses.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

fs::path scaledPath(const fs::path& folder, const char* imagePath, int scale)
{
    fs::path path = folder / imagePath;
    if (scale == 2) {
        path.replace_filename(path.stem().string() + "@200" + path.extension().string());
    }
    return path;
}

// A loaded PNG with pixel access in image pixels.
class Picture {
public:
    explicit Picture(const fs::path& file)
        : surface_(cairo_image_surface_create_from_png(file.c_str()), &cairo_surface_destroy)
    {
    }

    // Cairo hands back an error surface rather than null when reading fails, so the status tells
    // success. Check this before reading pixels.
    bool loaded() const { return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface_.get()); }
    int height() const { return cairo_image_surface_get_height(surface_.get()); }

    std::uint32_t pixel(int x, int y) const
    {
        const unsigned char* data = cairo_image_surface_get_data(surface_.get());
        const int stride = cairo_image_surface_get_stride(surface_.get());
        // The stride counts bytes and may include padding, so rows are stepped on the byte
        // pointer, with 4 bytes a pixel. The coordinates are not checked against the size.
        return *reinterpret_cast<const std::uint32_t*>(data + y * stride + 4 * x);
    }
    // Cairo keeps an ARGB32 pixel as one native-endian 32-bit word with alpha in the top 8 bits,
    // so the shift works for either byte order.
    int alpha(int x, int y) const { return static_cast<int>(pixel(x, y) >> 24); }

    // Whether any pixel of the rectangle shows something.
    bool visibleIn(int x, int y, int w, int h) const
    {
        // The right and bottom edges are exclusive, and an empty rectangle counts as showing
        // nothing.
        for (int row = y; row < y + h; ++row) {
            for (int column = x; column < x + w; ++column) {
                if (alpha(column, row) > 0) {
                    return true;
                }
            }
        }
        return false;
    }
    bool visible() const { return visibleIn(0, 0, width(), height()); }

    bool samePixels(const Picture& other) const
    {
        // Comparing the sizes first keeps the loops below within both pictures.
        if (width() != other.width() || height() != other.height()) {
            return false;
        }
        for (int y = 0; y < height(); ++y) {
            for (int x = 0; x < width(); ++x) {
                if (pixel(x, y) != other.pixel(x, y)) {
                    return false;
                }
            }
        }
        return true;
    }

private:
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface_;
};

std::string fileBytes(const fs::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    // A file that can't be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

std::set<fs::path> filesBelow(const fs::path& folder)
{
    std::set<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            // Paths relative to the folder let the contents of two different folders be compared
            // as sets.
            files.insert(fs::relative(entry.path(), folder));
        }
    }
    return files;
}

class SkinArt : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here makes GoogleTest skip the test body, so the tests can rely on a
        // finished run of the renderer. Each test has its own fixture object and so its own folder
        // and run.
        ASSERT_FALSE(output_.path().empty());
        ASSERT_EQ(runRenderer({output_.path().string()}), 0);
    }

    Picture picture(const char* path, int scale) const { return Picture(scaledPath(output_.path(), path, scale)); }

    TempFolder output_;
};

TEST_F(SkinArt, EveryImageComesAtBothScalesWithItsSizeAndVisiblePixels)
{
    std::set<fs::path> expectedFiles;
    for (const ExpectedImage& image : ExpectedImages) {
        expectedFiles.insert(scaledPath("", image.path, 1));
        expectedFiles.insert(scaledPath("", image.path, 2));
    }
    // Equal sets rule out stray files as well as missing ones.
    EXPECT_EQ(filesBelow(output_.path()), expectedFiles);

    for (const ExpectedImage& image : ExpectedImages) {
        for (const int scale : {1, 2}) {
            SCOPED_TRACE(scaledPath("", image.path, scale).string());
            const Picture shown = picture(image.path, scale);
            ASSERT_TRUE(shown.loaded());
            EXPECT_EQ(shown.width(), image.width * scale);
            EXPECT_EQ(shown.height(), image.height * scale);
            EXPECT_TRUE(shown.visible());
        }
    }
}

// Scroll-bar sprites are cut by source rectangles: each cell must hold its part, and the hot and
// pushed thumbs must look different from the normal one.
TEST_F(SkinArt, ScrollBarSpritesHoldEveryCell)
{
    struct Cell {
        int x, y, w, h;
    };
    struct Sprite {
        const char* path;
        Cell track;
        Cell thumbs[3];
    };
    // The cells tile each sprite's edges: in the vertical one, three thumbs 8 wide fill the 24
    // across, below a track 60 high (60 + 40 = 100). In the horizontal one they are stacked to the
    // right of the track (32 + 32 = 64).
    const Sprite sprites[] = {
        {"common/vscrollbar.png", {0, 0, 8, 60}, {{0, 60, 8, 40}, {8, 60, 8, 40}, {16, 60, 8, 40}}},
        {"common/hscrollbar.png", {0, 0, 32, 8}, {{32, 0, 32, 8}, {32, 8, 32, 8}, {32, 16, 32, 8}}},
    };
    for (const Sprite& sprite : sprites) {
        for (const int scale : {1, 2}) {
            SCOPED_TRACE(scaledPath("", sprite.path, scale).string());
            const Picture shown = picture(sprite.path, scale);
            ASSERT_TRUE(shown.loaded());
            // Cells are in scale 1 pixels. At scale 2 the cell {8, 60, 8, 40} covers columns 16 to
            // 31 and rows 120 to 199.
            const auto visible = [&](Cell c) {
                return shown.visibleIn(c.x * scale, c.y * scale, c.w * scale, c.h * scale);
            };
            // For the same cell this reads pixel (12, 80) at scale 1 and (24, 160) at scale 2.
            const auto centre = [&](Cell c) { return shown.pixel((c.x + c.w / 2) * scale, (c.y + c.h / 2) * scale); };
            EXPECT_TRUE(visible(sprite.track));
            for (const Cell& thumb : sprite.thumbs) {
                EXPECT_TRUE(visible(thumb));
            }
            EXPECT_NE(centre(sprite.thumbs[0]), centre(sprite.thumbs[1]));
            EXPECT_NE(centre(sprite.thumbs[0]), centre(sprite.thumbs[2]));
            EXPECT_NE(centre(sprite.thumbs[1]), centre(sprite.thumbs[2]));
        }
    }
}

TEST_F(SkinArt, EachButtonStateHasItsOwnPicture)
{
    const std::vector<std::vector<const char*>> groups = {
        {"preview/closebtn.png", "preview/closebtn-h.png", "preview/closebtn-p.png"},
        {"preview/maxbtn.png", "preview/maxbtn-h.png"},
        {"preview/restorebtn.png", "preview/restorebtn-h.png"},
        {"preview/recoverBtn-n.png", "preview/recoverBtn-h.png"},
        {"preview/pause.png", "preview/Play.png"},
        {"preview/Back.png", "preview/advance.png"},
        {"preview/prog-bk.png", "preview/prog.png"},
    };
    for (const auto& group : groups) {
        for (std::size_t i = 0; i < group.size(); ++i) {
            // Starting at i + 1 compares each pair once and no picture with itself.
            for (std::size_t j = i + 1; j < group.size(); ++j) {
                SCOPED_TRACE(std::string(group[i]) + " vs " + group[j]);
                EXPECT_FALSE(picture(group[i], 1).samePixels(picture(group[j], 1)));
            }
        }
    }
}

// The main window draws the shadow with a size of 25 and corners of 30: the window covers
// everything 25 pixels in from the edges, and the middle rows and columns get stretched.
TEST_F(SkinArt, ShadowIsClearUnderTheWindowAndStretchesEvenly)
{
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const Picture shadow = picture("common/shadow2.png", scale);
        ASSERT_TRUE(shadow.loaded());
        const int side = shadow.width();
        const int spread = 25 * scale;
        const int corner = 30 * scale;

        // At scale 1 the side is 64, so the clear square is 64 - 50 = 14 pixels wide, from 25 to
        // 38.
        EXPECT_FALSE(shadow.visibleIn(spread, spread, side - 2 * spread, side - 2 * spread));
        // Depth 0 is the pixel that touches the window and spread / 2 lies about halfway out: rows
        // 24 and 12 at the top, 39 and 51 at the bottom, at scale 1.
        for (const int depth : {0, spread / 2}) {
            EXPECT_GT(shadow.alpha(side / 2, spread - 1 - depth), 0) << "top, depth " << depth;
            EXPECT_GT(shadow.alpha(side / 2, side - spread + depth), 0) << "bottom, depth " << depth;
            EXPECT_GT(shadow.alpha(spread - 1 - depth, side / 2), 0) << "left, depth " << depth;
            EXPECT_GT(shadow.alpha(side - spread + depth, side / 2), 0) << "right, depth " << depth;
        }
        EXPECT_GT(shadow.alpha(spread - 1, spread - 1), 0) << "corner";
        // Darkest next to the window, fading outwards.
        for (int y = 1; y < spread; ++y) {
            // Neighbouring rows may have equal alpha, since a smooth fade rounded to 8 bits can
            // repeat a value.
            EXPECT_GE(shadow.alpha(side / 2, y), shadow.alpha(side / 2, y - 1)) << "row " << y;
        }
        // At scale 1 columns 31 to 33 must equal column 30, and the same goes for rows. The
        // stretched middle is then uniform along its direction, so its length does not alter the
        // look.
        for (int i = 0; i < side; ++i) {
            for (int m = corner + 1; m < side - corner; ++m) {
                EXPECT_EQ(shadow.pixel(m, i), shadow.pixel(corner, i)) << "column " << m << " row " << i;
                EXPECT_EQ(shadow.pixel(i, m), shadow.pixel(i, corner)) << "row " << m << " column " << i;
            }
        }
    }
}

TEST_F(SkinArt, TwoRunsWriteIdenticalBytes)
{
    TempFolder second;
    ASSERT_FALSE(second.path().empty());
    ASSERT_EQ(runRenderer({second.path().string()}), 0);

    const std::set<fs::path> files = filesBelow(output_.path());
    // Without this, two empty folders would pass with nothing compared.
    ASSERT_FALSE(files.empty());
    ASSERT_EQ(files, filesBelow(second.path()));
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(fileBytes(output_.path() / file), fileBytes(second.path() / file));
    }
}

TEST(SkinArtRenderer, FailsCleanlyWithoutAUsableOutputFolder)
{
    TempFolder scratch;
    ASSERT_FALSE(scratch.path().empty());
    const fs::path plainFile = scratch.path() / "plain-file";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the renderer runs.
    std::ofstream(plainFile) << "not a folder";

    EXPECT_EQ(runRenderer({}), 2);
    EXPECT_EQ(runRenderer({""}), 2);
    // The folder would have to lie below a regular file, so it can't be created; this gives status
    // 1, while a missing or empty argument gives 2.
    EXPECT_EQ(runRenderer({(plainFile / "images").string()}), 1);
    EXPECT_EQ(fileBytes(plainFile), "not a folder");
}

}  // namespace
