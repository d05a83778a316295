// pallamore-artgen CONTENT_DIR ASSETS_DIR [CACHE_DIR]: draws every picture and atlas the content
// and the interface name from the drawings in CONTENT_DIR/art into the assets folder (keeping the
// drawn pictures in CACHE_DIR, so that only changed drawings are drawn again), and synthesises
// the game's sounds.

#include <iostream>

#include "tools/artgen/art.hpp"
#include "tools/artgen/request.hpp"
#include "tools/artgen/sound.hpp"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: pallamore-artgen CONTENT_DIR ASSETS_DIR [CACHE_DIR]\n";
        return 2;
    }
    try {
        const std::filesystem::path contentDir = argv[1];
        const auto content = pallamore::content::LoadContent(contentDir);
        pallamore::art::ArtLibrary library(
            pallamore::content::ArtFolder(contentDir),
            argc == 4 ? std::filesystem::path(argv[3]) : std::filesystem::path());
        const pallamore::Status written =
            pallamore::art::WriteArt(pallamore::art::RequestFor(content), library, argv[2]);
        if (!written) {
            std::cerr << written.Error() << "\n";
            return 1;
        }
        std::string error;
        if (!pallamore::art::WriteSounds(argv[2], error)) {
            std::cerr << error << "\n";
            return 1;
        }
        std::cout << "pictures: " << library.DrawnCount() << " drawn, " << library.ReusedCount()
                  << " unchanged\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
