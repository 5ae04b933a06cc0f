/*
 * Turns bitmap files into GL textures and keeps the mean colour of each picture beside its texture
 * name. A chosen path is only stored in View.Looks.TexFile; the picture changes when
 * LoadAllTextures next runs LoadTexture on that path and puts the name in TexId. LoadTexture adds
 * the colour to View.Looks.MeanColours, where TextureMeanColour searches by name, and
 * LoadAllTextures removes the entries of textures it deletes.
 */
#include "view/textures.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include <GL/gl.h>

#include "simulation/state.h"
#include "view/bitmap.h"
#include "view/view_state.h"

namespace {

// With no context current the GL library answers every query with nothing.
bool GLContextCurrent() { return glGetString(GL_VERSION) != nullptr; }

bool FileExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// Averages three channels over 4-byte pixels, skipping the fourth byte. Red bytes 255 and 0 in two
// pixels sum to 255, and 255 / (255 * 2) gives 0.5.
std::array<float, 3> MeanColour(const BitmapImage& image) {
    double sum[3] = {0, 0, 0};
    const std::size_t pixels = image.Pixels.size() / 4;
    for (std::size_t i = 0; i < pixels; ++i)
        for (int c = 0; c < 3; ++c) sum[c] += image.Pixels[4 * i + static_cast<std::size_t>(c)];
    // An image without pixels gives white, which also avoids dividing by zero below.
    if (pixels == 0) return {1, 1, 1};
    const double scale = 255.0 * static_cast<double>(pixels);
    return {static_cast<float>(sum[0] / scale), static_cast<float>(sum[1] / scale), static_cast<float>(sum[2] / scale)};
}

}  // namespace

unsigned LoadTexture(const std::string& path) {
    if (!FileExists(path)) {
        MessageBox(nullptr, "File not found - Unable to find texture " + path, "", MB_OK);
        return 0;
    }
    const BitmapImage image = ReadBitmapFile(path);
    if (image.Status != BitmapStatus::Ok) return 0;
    if (!GLContextCurrent()) return 0;

    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) return 0;
    glEnable(GL_TEXTURE_2D);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Only level 0 is uploaded, and GL's default minifying filter needs mipmaps; without this line
    // the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.Width, image.Height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.Pixels.data());
    glDisable(GL_TEXTURE_2D);
    // GL may hand out a deleted name again; an entry left under it would be found before the new
    // colour.
    std::erase_if(View.Looks.MeanColours, [&](const auto& entry) { return entry.first == name; });
    View.Looks.MeanColours.emplace_back(name, MeanColour(image));
    return name;
}

std::array<float, 3> TextureMeanColour(unsigned name) {
    for (const auto& [known, colour] : View.Looks.MeanColours)
        if (known == name && name != 0) return colour;
    return {1, 1, 1};
}

void LoadAllTextures() {
    const int count = Sim.BodyCount;
    // Element 0 is unused, so two bodies need at least three elements in each vector.
    if (count < 1 || View.Looks.TexFile.size() <= static_cast<std::size_t>(count) ||
        View.Looks.TexId.size() <= static_cast<std::size_t>(count))
        return;
    // The new textures are made while the old ones still exist, so every body
    // gets a name it never had; the old ones are deleted afterwards.
    std::vector<GLuint> old;
    for (int body = 1; body <= count; ++body) {
        const GLuint previous = View.Looks.TexId[body];
        // A failed load stores 0 here, so the body loses its previous texture too.
        View.Looks.TexId[body] = LoadTexture(View.Looks.TexFile[body]);
        if (previous != 0) old.push_back(previous);
    }
    if (!old.empty() && GLContextCurrent()) {
        glDeleteTextures(static_cast<GLsizei>(old.size()), old.data());
        std::erase_if(View.Looks.MeanColours,
                      [&](const auto& entry) { return std::find(old.begin(), old.end(), entry.first) != old.end(); });
    }
}

int ChooseTextureImage(int body, HWND owner, const std::string& programFolder) {
    FileDialogRequest request;
    request.owner = owner;
    request.title = "Open texture image";
    request.fileName = "";
    request.initialFolder = programFolder + "texture/";
    request.filterText = "BITMAP(*.bmp)";
    request.filterPattern = "*.bmp";
    request.defaultExtension = "BITMAP";
    request.flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_LONGNAMES;

    if (GetOpenFileName(request) != 0 && !request.fileName.empty()) {
        // A body out of range leaves the stored paths alone, with no message.
        if (body >= 1 && body <= Sim.BodyCount && static_cast<std::size_t>(body) < View.Looks.TexFile.size())
            View.Looks.TexFile[body] = request.fileName;
    } else {
        MessageBox(nullptr, "Nothing changed !", "ZORVANT", MB_OK);
    }
    return 1;
}
