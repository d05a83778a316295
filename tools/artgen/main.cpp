// pallamore-artgen CONTENT_DIR ASSETS_DIR: draws every picture and atlas the content and the
// interface name into the assets folder, and synthesises the game's sounds.

#include <iostream>

#include "tools/artgen/art.hpp"
#include "tools/artgen/request.hpp"
#include "tools/artgen/sound.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: pallamore-artgen CONTENT_DIR ASSETS_DIR\n";
        return 2;
    }
    try {
        const auto content = pallamore::content::LoadContent(argv[1]);
        std::string error;
        if (!pallamore::art::WriteArt(pallamore::art::RequestFor(content), argv[2], error) ||
            !pallamore::art::WriteSounds(argv[2], error)) {
            std::cerr << error << "\n";
            return 1;
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
