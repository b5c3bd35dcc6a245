import type { CommandResult } from '../bridge/bridge';
import type { AppConfig, ConfigSetter, SaveConfig } from '../shell/config';

// What the shell hands each page of the main window. Every page gets the one
// configuration object, its setter and the save operation; the rest is the
// page's own.

export type PageId = 'home' | 'chat' | 'library' | 'model' | 'ai' | 'dictionary' | 'settings';

export type SettingsSection = 'hotkey' | 'recording' | 'system' | 'lab' | 'about';

// A position in the memory center, as its navigation requests and its
// "orvane:memory-state" reports carry it; a request may instead ask for a new note.
export interface MemoryPosition {
  view?: string;
  itemId?: string | null;
  action?: 'add';
}

// The release the shell's last check found, as `check_for_update` described it.
export type PendingUpdate = NonNullable<CommandResult<'check_for_update'>>;

// An input device as `list_audio_devices` lists it.
export interface AudioDevice {
  id: string;
  name: string;
  device_type?: string;
  resolved_device_name?: string | null;
}

interface ConfigProps {
  config: AppConfig;
  setConfig: ConfigSetter;
  onSave: SaveConfig;
}

export interface HomePageProps extends ConfigProps {
  onboardingCompleted: true;
  onNavigateToSettings: () => void;
  onNavigateToLogin: () => void;
}

export interface ChatPageProps extends ConfigProps {
  isActive: boolean;
  onOpenKnowledgeNote: (itemId: string) => void;
}

export interface LibraryPageProps extends ConfigProps {
  onNavigateMemory: (position: MemoryPosition) => void;
  onNavigateSkills: () => void;
  onOpenLibraryDir: () => void;
}

export interface ModelPageProps extends ConfigProps {
  onNavigateToLogin: () => void;
}

export interface SkillsPageProps extends ConfigProps {
  isActive: boolean;
  onNavigateToModel: () => void;
  onNavigateLibrary: () => void;
}

export interface MemoryCenterProps extends ConfigProps {
  onNavigateToAi: () => void;
  onNavigateToModel: () => void;
  onNavigateLibrary: () => void;
}

export interface SettingsPageProps extends ConfigProps {
  isActive: boolean;
  audioDevices: AudioDevice[];
  onRefreshDevices: () => void;
  refreshTrigger: number;
  initialSection: SettingsSection | null;
  showUpdateBadge: boolean;
  pendingUpdate: PendingUpdate | null;
  onUpdateBadgeDismiss: () => void;
  onClearUpdate: () => void;
  onNavigateToLogin: () => void;
  onAuthExpired: () => void;
  onExit: () => void;
}

export interface PageProps {
  home: HomePageProps;
  chat: ChatPageProps;
  library: LibraryPageProps;
  model: ModelPageProps;
  ai: SkillsPageProps;
  dictionary: MemoryCenterProps;
  settings: SettingsPageProps;
}

// What the sign-in dialog hands back after a sign-in.
export interface SignInResult {
  user: { id: string; displayName?: string; display_name?: string; avatarUrl?: string; avatar_url?: string };
}

export interface SignInDialogProps {
  onClose: () => void;
  onLoginSuccess: (result: SignInResult) => void;
}

export interface SidebarFavouritesProps {
  currentPage: PageId;
  activeView: string | null;
  activeItemId: string | null;
  onNavigate: (position: MemoryPosition) => void;
  onNavigateSkills: () => void;
}
