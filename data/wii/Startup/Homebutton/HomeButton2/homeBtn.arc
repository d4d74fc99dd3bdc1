HOME Menu layout (Japanese): three boxes, close, system menu, reset. Not parsed by the stand-in.
