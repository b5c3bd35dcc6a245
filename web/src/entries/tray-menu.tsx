import { TrayMenuWindow } from '../windows/tray-menu/TrayMenuWindow';
import { mount } from './mount';

mount(<TrayMenuWindow />);
