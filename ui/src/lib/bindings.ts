// This file is generated from the back end's type registry (commands, events and types).
// Do not edit it by hand: change the registrations in the back end and generate it again.

import { invoke as __invoke, typedEvent as __typedEvent, type InvokeOptions } from "./bridge";

/** Commands of the back end. A value resolves the promise; a failure rejects it with the error text. */
export const commands = {
  async appInfo(options?: InvokeOptions): Promise<AppInfo> {
    return await __invoke<AppInfo>("app_info", {}, options);
  },
  /** Setzt die Sprache der Meldungen des Backends (Fehlertexte, Kopfzeile der CSV-Datei). */
  async setLanguage(lang: Language, options?: InvokeOptions): Promise<null> {
    return await __invoke<null>("set_language", { lang }, options);
  },
  /**
   * Namen aus den Spieldaten in der gewünschten Sprache (CommunityDragon), wenn sie von der
   * Client-Sprache abweicht.
   */
  async localizedNames(lang: Language, options?: InvokeOptions): Promise<LocalizedNames> {
    return await __invoke<LocalizedNames>("localized_names", { lang }, options);
  },
  async getStatus(options?: InvokeOptions): Promise<ConnectionStatus> {
    return await __invoke<ConnectionStatus>("get_status", {}, options);
  },
  /** Besessene Skins mit Namen, Rarity, Chromas und Bild-URLs, plus Zählung pro Kategorie. */
  async getCollection(options?: InvokeOptions): Promise<Collection> {
    return await __invoke<Collection>("get_collection", {}, options);
  },
  /** Manueller lockfile-Pfad (leer = automatisch). */
  async setLockfilePath(path: string | null, options?: InvokeOptions): Promise<null> {
    return await __invoke<null>("set_lockfile_path", { path }, options);
  },
  /** Raw-Dump aller Endpoints in den App-Datenordner. */
  async runRawDump(anonymize: boolean, quick: boolean, options?: InvokeOptions): Promise<DumpResult> {
    return await __invoke<DumpResult>("run_raw_dump", { anonymize, quick }, options);
  },
  /** Exportiert die besessenen LoL-Items in den Downloads-Ordner und liefert den Dateipfad. */
  async exportCollection(format: ExportFormat, options?: InvokeOptions): Promise<string> {
    return await __invoke<string>("export_collection", { format }, options);
  },
  /** Verknüpfungsstatus. `online`: zusätzlich Profil-Infos von der Website holen. */
  async accountStatus(online: boolean, options?: InvokeOptions): Promise<AccountLink> {
    return await __invoke<AccountLink>("account_status", { online }, options);
  },
  /** Startet die Icon-Challenge für den im Client eingeloggten Account. */
  async linkStart(options?: InvokeOptions): Promise<LinkChallenge> {
    return await __invoke<LinkChallenge>("link_start", {}, options);
  },
  async linkVerify(options?: InvokeOptions): Promise<LinkCheck> {
    return await __invoke<LinkCheck>("link_verify", {}, options);
  },
  async linkCancel(options?: InvokeOptions): Promise<null> {
    return await __invoke<null>("link_cancel", {}, options);
  },
  /** Entfernt die Verknüpfung auf diesem Gerät (Tokens aus dem Schlüsselbund löschen). */
  async unlinkAccount(options?: InvokeOptions): Promise<null> {
    return await __invoke<null>("unlink_account", {}, options);
  },
  /** Lädt einen Snapshot (nur Fakten) auf die Website hoch. */
  async uploadSnapshot(options?: InvokeOptions): Promise<UploadResult> {
    return await __invoke<UploadResult>("upload_snapshot", {}, options);
  },
  /** Öffnet die Website im Standardbrowser. `Login`: per Einmal-Link direkt eingeloggt. */
  async openWebsite(target: WebTarget, options?: InvokeOptions): Promise<null> {
    return await __invoke<null>("open_website", { target }, options);
  },
};

/** Events of the back end, by the name of their payload type. */
export const events = {
  dumpProgress: __typedEvent<DumpProgress>("dump-progress"),
  statusChanged: __typedEvent<StatusChanged>("status-changed"),
};

export type AccountLink = {
  linked: boolean;
  riotId: string | null;
  profileUrl: string | null;
  lastUpload: string | null;
  visibility: string | null;
  pending: LinkChallenge | null;
  website: string;
};

export type AppInfo = {
  version: string;
  disclaimer: string;
};

/** Anzahl Items pro Kategorie (für die Test-Ausgabe in Schritt 2). */
export type CategoryCount = {
  category: ItemCategory;
  game: Game;
  /** `OWNED` */
  owned: number;
  /** alles andere (F2P, RENTED, LOYALTY, UNKNOWN) */
  temporary: number;
};

export type Champion = {
  championId: number;
  name: string;
  owned: boolean;
};

export type Collection = {
  /** Alle Icons aus den Stammdaten, `owned` markiert den Besitz. */
  icons: OwnedIcon[];
  /** Alle Skins und Chromas aus den Stammdaten (ohne Basis-Skins), `owned` markiert den Besitz. */
  skins: OwnedSkin[];
  cosmetics: Cosmetic[];
  /** Alle übrigen dauerhaft besessenen Items (Icons, Emotes, Ward-Skins, TFT, …), neueste zuerst. */
  items: InventoryItem[];
  summary: CategoryCount[];
  gameVersion: string | null;
  /** Sprache des Clients (`de_DE`, `en_US`, …), in der alle Namen geliefert werden. */
  clientLocale: string | null;
  /** Alle Champions mit Namen, `owned` aus dem Inventory. */
  champions: Champion[];
  value: TrovantaValue;
};

export type ConnectionStatus =
  /** Noch keine Prüfung gelaufen. */
  | { state: "starting" }
  /** Kein Client gefunden. */
  | { state: "notRunning"; retryInMs: number }
  /** Client läuft, aber (noch) kein Summoner verfügbar: Login, Startphase. */
  | { state: "notLoggedIn"; port: number; retryInMs: number }
  | { state: "connected"; port: number; source: CredentialSource; summoner: SummonerBrief }
  /** Client gefunden, aber Verbindung/TLS scheitert. */
  | { state: "error"; message: string; retryInMs: number };

/**
 * Weitere Kosmetik aus den Client-Stammdaten: Emotes, Ward-Skins, Little Legends,
 * TFT-Finisher und -Arenen. Besitz kommt aus dem Inventory.
 */
export type Cosmetic = {
  category: ItemCategory;
  itemId: number;
  name: string;
  imageUrl: string | null;
  /** CDragon-Rarity ohne Präfix, falls die Stammdaten eine haben. */
  rarity: string | null;
  owned: boolean;
  purchaseDate: string | null;
  price: Price | null;
  /** Skin-Augments: der Skin, zu dem das Augment gehört (Name und Bild kommen von dort). */
  skinId: number | null;
};

/** Woher die Zugangsdaten stammen. */
export type CredentialSource =
  | { kind: "processCommandLine" }
  | { kind: "lockfile"; path: string };

export type Currency = "RP" | "MYTHIC_ESSENCE" | "BLUE_ESSENCE" | "ORANGE_ESSENCE" | "OTHER";

export type DumpEntryView = {
  id: string;
  path: string;
  status: number | null;
  ok: boolean;
  elapsedMs: number;
  bytes: number;
  shape: string | null;
  error: string | null;
};

/** Fortschritt des Raw-Dumps. */
export type DumpProgress = {
  done: number;
  total: number;
};

export type DumpResult = {
  dir: string;
  anonymized: boolean;
  okCount: number;
  total: number;
  gameVersion: string | null;
  tlsSubject: string | null;
  jwtFound: number;
  inventory: CategoryCount[];
  entries: DumpEntryView[];
};

export type ExportFormat = "json" | "csv";

export type Game = "LOL" | "TFT";

export type IconName = {
  de: string | null;
  en: string | null;
};

/** Normalisierter Inventory-Eintrag. Das ist die Basis für Preislogik und Export. */
export type InventoryItem = {
  category: ItemCategory;
  game: Game;
  /** Original-`inventoryType` aus dem LCU (z. B. `COMPANION`). */
  inventoryType: string;
  /** Item-IDs passen verlustfrei in ein JS-`number`. */
  itemId: number;
  /**
   * Nur `OWNED` zählt als Besitz; F2P-Rotation, Leihgabe und Loyalty (PC-Café, Prime)
   * werden separat geführt.
   */
  ownershipType: OwnershipType;
  /** RFC 3339, wenn parsebar; sonst Rohwert. */
  purchaseDate: string | null;
};

/**
 * Kategorie eines Inventory-Eintrags. Generisch, damit LoL- und TFT-Cosmetics sowie
 * spätere Kategorien (Account-Wert) im selben Modell landen.
 *
 * Serialisierung in SCREAMING_SNAKE_CASE, abgestimmt mit dem Upload-Schema der Website
 * (`docs/website/upload-schema.v1.json`).
 */
export type ItemCategory =
  | "CHAMPION"
  /**
   * Das LCU-Inventory liefert Chromas ebenfalls als `CHAMPION_SKIN`. Die Unterscheidung
   * macht erst die Anreicherung über CommunityDragon (Schritt 3).
   */
  | "CHAMPION_SKIN"
  | "CHAMPION_SKIN_CHROMA"
  | "WARD_SKIN"
  | "SUMMONER_ICON"
  | "EMOTE"
  | "REGALIA_BANNER"
  | "REGALIA_CREST"
  | "STATSTONE"
  | "SKIN_AUGMENT"
  | "NEXUS_FINISHER"
  | "SKIN_BORDER"
  | "ACHIEVEMENT_TITLE"
  | "TFT_COMPANION"
  | "TFT_MAP_SKIN"
  | "TFT_DAMAGE_SKIN"
  | "TFT_ZOOM_SKIN"
  | "TFT_PLAYBOOK"
  | "EVENT_PASS"
  | "BUNDLE"
  | "OTHER";

export type Language = "de" | "en";

/** Laufende Verknüpfung, wie sie die UI anzeigt (ohne Secret). */
export type LinkChallenge = {
  iconId: number;
  /** Name des Icons auf Deutsch und Englisch, damit man es im Client suchen kann. */
  iconName: IconName;
  expiresAt: string;
  riotId: string;
};

export type LinkCheck = {
  linked: boolean;
  iconId: number | null;
  currentIconId: number | null;
  profileUrl: string | null;
};

/** Namen je ID; Schlüssel als String, weil JSON-Objekte nur String-Schlüssel kennen. */
export type LocalizedNames = {
  locale: string;
  /** Skins, Stufen-Skins und Chromas */
  skins: Partial<Record<string, string>>;
  icons: Partial<Record<string, string>>;
  champions: Partial<Record<string, string>>;
  /** Schlüssel `KATEGORIE:ID`, z. B. `EMOTE:1501` */
  cosmetics: Partial<Record<string, string>>;
};

/** Beschwörersymbol mit Namen aus `/lol-game-data/assets/v1/summoner-icons.json`. */
export type OwnedIcon = {
  iconId: number;
  title: string;
  purchaseDate: string | null;
  owned: boolean;
  price: Price | null;
};

/** Ein besessener Skin oder Chroma, fertig für die UI. */
export type OwnedSkin = {
  skinId: number;
  championId: number;
  name: string;
  /** CDragon-Rarity ohne Präfix: `epic`, `legendary`, `mythic`, `ultimate`, `noRarity`, … */
  rarity: string;
  isLegacy: boolean;
  isChroma: boolean;
  parentSkinId: number | null;
  /** Hex-Farben des Chromas (für die Farbpunkte in der UI). */
  chromaColors: string[];
  tileUrl: string | null;
  splashUrl: string | null;
  loadScreenUrl: string | null;
  purchaseDate: string | null;
  ownershipType: OwnershipType;
  /** false: steht nur im Katalog, gehört dem Spieler (noch) nicht. */
  owned: boolean;
  /** Shop-, Katalog- oder geschätzter Preis, siehe [`lcu::pricing`]. */
  price: Price | null;
  /** Mythic/Prestige/Exalted: außerhalb des RP-Shops, im Wert separat ausgewiesen. */
  special: SpecialKind | null;
  /**
   * Stufe eines Stufen-Skins oder Classic-Variante, die nicht in `skins.json` steht. Wird gezeigt,
   * zählt aber wie im Client nicht als eigener Skin.
   */
  extra: boolean;
};

/** Normalisierter Besitzstatus (Upload-Schema: OWNED, RENTED, F2P, LOYALTY, UNKNOWN). */
export type OwnershipType = "OWNED" | "RENTED" | "F2P" | "LOYALTY" | "UNKNOWN";

export type Price = {
  amount: number;
  currency: Currency;
  source: PriceSource;
};

/** Woher ein Preis stammt. Wird in der UI an jedem Preis angezeigt. */
export type PriceSource =
  /** Aktuell im Shop kaufbar. */
  | "SHOP"
  /** Im Katalog, aber nicht mehr aktiv (Legacy, Vault): letzter Shop-Preis. */
  | "CATALOG"
  /** Kein Katalog-Preis, Schätzung nach Rarity. */
  | "ESTIMATE";

/** Skins außerhalb des RP-Shops, im Trovanta separat ausgewiesen. */
export type SpecialKind = "PRESTIGE" | "MYTHIC" | "EXALTED" | "TRANSCENDENT";

export type SpecialValue = {
  kind: SpecialKind;
  count: number;
  /** Summe der Mythic-Essence-Preise, soweit der Katalog sie kennt. */
  mythicEssence: number;
};

/** Verbindungsstatus hat sich geändert. */
export type StatusChanged = ConnectionStatus;

/** Kurzinfo zum eingeloggten Account für die UI. */
export type SummonerBrief = {
  gameName: string;
  tagLine: string;
  summonerLevel: number;
  profileIconId: number;
};

/** Summen über alle besessenen Items. */
export type TrovantaValue = {
  /** RP-Gesamtwert ohne Spezial-Skins. */
  rpTotal: number;
  rpShop: number;
  rpCatalog: number;
  rpEstimated: number;
  pricedItems: number;
  /** Besessene Items ohne Preis (Event-Belohnungen, Gratis-Items). */
  unpricedItems: number;
  special: SpecialValue[];
};

export type UploadResult = {
  snapshotId: string;
  trustLevel: string;
  items: number;
  warnings: string[];
  profileUrl: string;
};

export type WebTarget = "home" | "profile" | "login";
