#include "runtime/fonts.h"
#include "runtime/runtimeerror.h"
#include "runtime/sound.h"
#include "shell/form2.h"

int main(int argc, char *argv[]) {
    rt::Application app(argc, argv);
    rt::installFontSubstitutions();
    app.setFont(rt::gameFont(9));
    // Decoded before the first shot, so that the shot sounds at once.
    rt::preloadSounds({QStringLiteral("bakyun.wav"), QStringLiteral("po.wav")});
    (new Form2)->show();
    return app.exec();
}
