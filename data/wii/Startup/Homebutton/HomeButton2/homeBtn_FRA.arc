HOME Menu layout (French): three boxes, close, system menu, reset. Not parsed by the stand-in.
