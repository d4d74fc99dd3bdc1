HOME Menu layout (Dutch): three boxes, close, system menu, reset. Not parsed by the stand-in.
