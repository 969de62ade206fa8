/** Origin of the community mirror of the game's static data, fixed when the page is built. */
declare const __LT_MIRROR_ORIGIN__: string;
