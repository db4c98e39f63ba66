package com.quarnel.tesutil.tessel2.check;

import com.quarnel.tesutil.tessel2.Tessel2MessageCatcher;
import com.quarnel.tesutil.tessel2.demo.NativeHost;

/** Sends fixed texts through the four native methods; the CTest script checks standard error. */
public final class BridgeCheck {
    private BridgeCheck() {}

    public static void main(String[] args) {
        NativeHost.start(2, 2); // standard diagnostics, debug at normal level
        Tessel2MessageCatcher catcher = new Tessel2MessageCatcher();
        // Non-ASCII, an embedded NUL and a character outside the BMP in the last.
        for (String text : new String[] {"plain text", "", "%s%d%n %x %%",
                 "Gr\u00fc\u00dfe \u6f22\u5b57 a\u0000b \ud83d\ude00"}) {
            catcher.outputInfoMessageN(text);
            catcher.outputWarningMessageN(text);
            catcher.outputErrorMessageN(text);
            catcher.outputDebugMessageN(text);
        }
        // Between the two markers nothing may be written.
        catcher.outputInfoMessageN("-- null texts and debug off --");
        catcher.outputInfoMessageN(null);
        catcher.outputWarningMessageN(null);
        catcher.outputErrorMessageN(null);
        catcher.outputDebugMessageN(null);
        NativeHost.start(2, 1);
        catcher.outputDebugMessageN("not written: debug is off");
        // A level list; a malformed one is one error and changes nothing.
        catcher.outputInfoMessageN("-- level lists --");
        catcher.outputDebugMessageN("applied: " + NativeHost.setDebugLevels(" off,javavm=Normal"));
        catcher.outputDebugMessageN("refused: " + !NativeHost.setDebugLevels("javavm=off,root=x"));
        catcher.outputInfoMessageN("-- end --");
    }
}
